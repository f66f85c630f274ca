#include "SqliteRowWriter.h"

#include <sqlite3.h>

#include "SqlNames.h"
#include "ValueText.h"

SqliteRowWriter::SqliteRowWriter(SqliteDatabase& database, const RowTarget& target)
    : m_database(database), m_target(target) {}

SqliteRowWriter::~SqliteRowWriter() {
    sqlite3_finalize(m_insert);
}

void SqliteRowWriter::start() {
    std::string names;
    std::string places;
    for (const std::string& column : m_target.columns) {
        names += (names.empty() ? "" : ", ") + quotedIdentifier(column);
        places += places.empty() ? "?" : ", ?";
    }
    if (!m_target.deletedColumn.empty()) {
        names += (names.empty() ? "" : ", ") + quotedIdentifier(m_target.deletedColumn);
        places += places.empty() ? "?" : ", ?";
    }
    const std::string insert = "INSERT INTO " + quotedIdentifier(m_target.table) + " (" + names +
                               ") VALUES (" + places + ")";
    sqlite3* db = m_database.handle();
    if (sqlite3_prepare_v2(db, insert.c_str(), static_cast<int>(insert.size()), &m_insert,
                           nullptr) != SQLITE_OK)
        throw SqliteError(sqlite3_errmsg(db));
    m_database.execute("BEGIN");
}

void SqliteRowWriter::rows(const RowBatchView& batch) {
    sqlite3* db = m_database.handle();
    const auto size = [](std::string_view text) { return static_cast<int>(text.size()); };
    for (std::size_t row = 0; row < batch.rows(); ++row) {
        const auto values = batch.row(row);
        int place = 1;
        for (const FieldValue& value : values) {
            int status = SQLITE_OK;
            switch (value.kind) {
                case ValueKind::Null:
                    status = sqlite3_bind_null(m_insert, place);
                    break;
                case ValueKind::Integer:
                case ValueKind::Boolean:
                    status = sqlite3_bind_int64(m_insert, place, value.integer);
                    break;
                case ValueKind::Double:
                    status = sqlite3_bind_double(m_insert, place, value.real);
                    break;
                case ValueKind::Decimal:
                case ValueKind::Text:
                    status = sqlite3_bind_text(m_insert, place, value.text.data(), size(value.text),
                                               SQLITE_STATIC);
                    break;
                case ValueKind::Bytes:
                    status = sqlite3_bind_blob(m_insert, place, value.text.data(), size(value.text),
                                               SQLITE_STATIC);
                    break;
                case ValueKind::Date:
                case ValueKind::Time:
                case ValueKind::Timestamp:
                    m_text.clear();
                    appendPlainValue(m_text, value);
                    status = sqlite3_bind_text(m_insert, place, m_text.data(), size(m_text),
                                               SQLITE_TRANSIENT);
                    break;
            }
            if (status != SQLITE_OK)
                throw SqliteError(sqlite3_errmsg(db));
            ++place;
        }
        if (!m_target.deletedColumn.empty())
            sqlite3_bind_int(m_insert, place, batch.deleted[row] ? 1 : 0);
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            throw SqliteError(sqlite3_errmsg(db));
        sqlite3_reset(m_insert);
    }
}

void SqliteRowWriter::finish() {
    m_database.execute("COMMIT");
}
