// A table's rows into a SQLite database: one prepared INSERT, every row bound by its values'
// kinds, all in one transaction. Decimals go in as text so that the column's affinity decides
// (a NUMERIC column makes a number of them, a TEXT column keeps every digit); dates and times
// in ISO form, booleans 0 and 1, bytes as blobs.
#pragma once

#include "RowTarget.h"
#include "SqliteDatabase.h"

struct sqlite3_stmt;

class SqliteRowWriter final : public RowSink {
public:
    // Values longer than the database takes (SQLITE_LIMIT_LENGTH) go to lost, written as null.
    SqliteRowWriter(SqliteDatabase& database, const RowTarget& target, ProblemList& lost);
    SqliteRowWriter(const SqliteRowWriter&) = delete;
    SqliteRowWriter& operator=(const SqliteRowWriter&) = delete;
    ~SqliteRowWriter() override;

    void start();  // the transaction begins
    void rows(const RowBatchView& batch) override;
    void finish();  // and commits; destroyed before, the writer rolls the rows back

private:
    // Binds text or bytes at place; null, and reported, when the database cannot hold them.
    int bindLong(int place, const FieldValue& value, std::uint64_t record, std::size_t column);

    SqliteDatabase& m_database;
    const RowTarget& m_target;
    ProblemList& m_lost;
    sqlite3_stmt* m_insert = nullptr;
    std::string m_text;  // a date or time while it is bound
    bool m_inTransaction = false;
};
