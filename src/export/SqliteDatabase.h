// A new SQLite database file being filled by one run: opened on a file the caller has just
// created (empty), with no journal and no syncs, since a failed run removes the whole file.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteDatabase {
public:
    explicit SqliteDatabase(const std::string& path);  // throws SqliteError
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // Runs statements; throws SqliteError with SQLite's message.
    void execute(std::string_view sql);
    // Creates an index. A unique index that the rows break is made an ordinary one instead,
    // and false returned; true when it was made as written.
    bool createIndex(std::string_view statement);
    // Runs statements one by one with createIndex's leniency; returns the unique indexes
    // made ordinary, as written.
    std::vector<std::string> executeKeepingRows(std::string_view sql);
    // Closes the file; throws when SQLite cannot finish it.
    void close();

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};
