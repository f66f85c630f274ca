/*
 * Writes batches of rows into one table through a single INSERT with a placeholder for each
 * column. The calls go in order: start prepares the statement and opens the transaction, rows
 * binds and runs it once per row for as many batches as come, and finish commits. Places count
 * from 1 in the order of the target's columns, followed by the deletion mark when the target has a
 * column for it.
 */
#include "SqliteRowWriter.h"

#include <sqlite3.h>

#include "SqlNames.h"
#include "ValueText.h"

// All three are kept as references, so they must outlive the writer.
SqliteRowWriter::SqliteRowWriter(SqliteDatabase& database, const RowTarget& target,
                                 ProblemList& lost)
    : m_database(database), m_target(target), m_lost(lost) {}

SqliteRowWriter::~SqliteRowWriter() {
    sqlite3_finalize(m_insert);
    // A table that failed leaves none of its rows, and the database open for the next table.
    if (m_inTransaction)
        sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteRowWriter::start() {
    std::string names;
    std::string places;
    // Names and placeholders grow in step: two columns and a deletion column give three names and
    // "?, ?, ?".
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
    // Prepared before BEGIN, so that a statement SQLite refuses leaves no transaction open.
    if (sqlite3_prepare_v2(db, insert.c_str(), static_cast<int>(insert.size()), &m_insert,
                           nullptr) != SQLITE_OK)
        throw SqliteError(sqlite3_errmsg(db));
    m_database.execute("BEGIN");
    m_inTransaction = true;
}

void SqliteRowWriter::rows(const RowBatchView& batch) {
    sqlite3* db = m_database.handle();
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
                case ValueKind::Bytes:
                    status = bindLong(place, value, batch.records[row],
                                      static_cast<std::size_t>(place - 1));
                    break;
                case ValueKind::Date:
                case ValueKind::Time:
                case ValueKind::Timestamp:
                    // One buffer serves every date and time of the row, so SQLite has to take its
                    // own copy (SQLITE_TRANSIENT): the next such value overwrites the text before
                    // the row is stepped.
                    m_text.clear();
                    appendPlainValue(m_text, value);
                    status = sqlite3_bind_text64(m_insert, place, m_text.data(), m_text.size(),
                                                 SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
            }
            if (status != SQLITE_OK)
                throw SqliteError(sqlite3_errmsg(db));
            ++place;
        }
        // The loop has left place one past the last value: after three values it is 4, the
        // deletion column's placeholder.
        if (!m_target.deletedColumn.empty())
            sqlite3_bind_int(m_insert, place, batch.deleted[row] ? 1 : 0);
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            throw SqliteError(sqlite3_errmsg(db));
        // A stepped statement takes no new bindings until it is reset.
        sqlite3_reset(m_insert);
    }
}

int SqliteRowWriter::bindLong(int place, const FieldValue& value, std::uint64_t record,
                              std::size_t column) {
    // The 64-bit binds take any size; the database refuses values over its limit, which
    // would fail the whole table for one value.
    const int limit = sqlite3_limit(m_database.handle(), SQLITE_LIMIT_LENGTH, -1);
    // Passing -1 to sqlite3_limit reads the limit without changing it. A value of exactly that
    // size is still bound.
    if (value.text.size() > static_cast<std::size_t>(limit)) {
        // Only the first MaxShownBytes go into the report; the message gives the full size.
        const std::string_view start = value.text.substr(0, MaxShownBytes);
        m_lost.add(RowCode::ValueTooLong, record, m_target.columns.at(column),
                   {reinterpret_cast<const std::uint8_t*>(start.data()), start.size()},
                   "a value of " + std::to_string(value.text.size()) +
                       " bytes, more than SQLite holds in one value");
        return sqlite3_bind_null(m_insert, place);
    }
    // SQLITE_STATIC spares a copy of what may be a large value. It holds because the bytes stay in
    // place until rows steps the statement, before it moves on to the next row.
    if (value.kind == ValueKind::Bytes)
        return sqlite3_bind_blob64(m_insert, place, value.text.data(), value.text.size(),
                                   SQLITE_STATIC);
    return sqlite3_bind_text64(m_insert, place, value.text.data(), value.text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

void SqliteRowWriter::finish() {
    // The flag is cleared only after COMMIT has gone through; if execute throws, it is still set
    // when the destructor runs.
    m_database.execute("COMMIT");
    m_inTransaction = false;
}
