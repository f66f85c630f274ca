// A table's rows into a Parquet file: the columns the SQL schema names, each value in the
// Parquet type of its kind (exact decimals as DECIMAL, text as STRING, memos of bytes as plain
// binary, integers as wide as stored), the deleted-record flag as a last column when asked. A
// value that its column cannot hold exactly (a decimal of more digits than the column, an
// integer past the column's width) is written as null and reported; a null in a required
// column throws RequiredValueMissing.
#pragma once

#include <vector>

#include "ParquetError.h"
#include "ParquetFileWriter.h"
#include "ProblemList.h"
#include "RowTarget.h"
#include "RowValues.h"

// A null came for a column written as required (one the table says has a value in every
// record); the file cannot hold it, and is written again with every column optional.
class RequiredValueMissing : public ParquetError {
public:
    using ParquetError::ParquetError;
};

// The Parquet columns of target, in order. keepRequired: the columns the table says are never
// empty are required; otherwise every column but the deleted-record flag is optional.
std::vector<ParquetColumn> parquetColumns(const RowTarget& target, bool keepRequired = true);

class ParquetRows final : public RowSink {
public:
    // writer: made with parquetColumns(target).
    ParquetRows(ParquetFileWriter& writer, const RowTarget& target, ProblemList& lost);

    void rows(const RowBatchView& batch) override;

private:
    void add(const FieldValue& value, std::size_t column, std::uint64_t record);
    void addNull(std::size_t column);
    void addLost(std::size_t column, std::uint64_t record, const FieldValue& value,
                 std::string_view fault);

    ParquetFileWriter& m_writer;
    const RowTarget& m_target;
    ProblemList& m_lost;
};
