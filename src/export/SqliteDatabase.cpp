/*
 * Opens an existing SQLite file and runs SQL text on it, turning SQLite's error codes into
 * SqliteError. The statements all reach the database through execute: createIndex adds a second
 * try for a unique index that the rows break, and executeKeepingRows cuts a script into statements
 * and hands each one to createIndex. Other code can prepare statements of its own on the same
 * handle, and must finalize them before close.
 */
#include "SqliteDatabase.h"

#include <sqlite3.h>

#include "RowScriptSql.h"

SqliteDatabase::SqliteDatabase(const std::string& path) {
    // No URI names, no shared cache: the path is a plain file name, whatever it holds.
    const int status = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    // A failed open can still hand back a handle, which has to be closed here: the destructor does
    // not run when the constructor throws.
    if (status != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(status);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::execute(std::string_view sql) {
    const std::string statements(sql);
    char* error = nullptr;
    if (sqlite3_exec(m_db, statements.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

bool SqliteDatabase::createIndex(std::string_view statement) {
    try {
        execute(statement);
        return true;
    } catch (const SqliteError&) {
        // The low byte of an extended code is the primary one: 2067, SQLITE_CONSTRAINT_UNIQUE,
        // gives 19, SQLITE_CONSTRAINT.
        if (!statement.starts_with(UniqueIndex) ||
            (sqlite3_extended_errcode(m_db) & 0xFF) != SQLITE_CONSTRAINT)
            throw;
    }
    execute("CREATE INDEX " + std::string(statement.substr(UniqueIndex.size())));
    return false;
}

std::vector<std::string> SqliteDatabase::executeKeepingRows(std::string_view sql) {
    std::vector<std::string> madeOrdinary;
    while (!sql.empty()) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        // Prepared only to find where the first statement ends. Preparing checks names against the
        // schema, so the statements before it must already have run.
        if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &statement, &tail) !=
            SQLITE_OK)
            throw SqliteError(sqlite3_errmsg(m_db));
        const std::string_view text = sql.substr(0, static_cast<std::size_t>(tail - sql.data()));
        sql.remove_prefix(text.size());
        if (!statement)
            continue;  // only blanks and comments
        sqlite3_finalize(statement);
        std::string_view trimmed =
            text.substr(std::min(text.find_first_not_of(" \n"), text.size()));
        if (!createIndex(trimmed))
            madeOrdinary.emplace_back(trimmed);
    }
    return madeOrdinary;
}

void SqliteDatabase::close() {
    // Fails while a statement is still unfinalized; m_db then stays set for the destructor, whose
    // sqlite3_close_v2 accepts that.
    if (m_db && sqlite3_close(m_db) != SQLITE_OK)
        throw SqliteError(sqlite3_errmsg(m_db));
    m_db = nullptr;
}
