// A table's rows into a Parquet file: the columns the SQL schema names, each value in the
// Parquet type of its kind (exact decimals as DECIMAL, text as STRING, memos of bytes as plain
// binary), the deleted-record flag as a last column when asked. A value that its column
// cannot hold exactly (a decimal of more digits than the column) is written as null and
// reported.
#pragma once

#include <vector>

#include "ParquetFileWriter.h"
#include "ProblemList.h"
#include "RowTarget.h"
#include "RowValues.h"

// The Parquet columns of target, in order.
std::vector<ParquetColumn> parquetColumns(const RowTarget& target);

class ParquetRows final : public RowSink {
public:
    // writer: made with parquetColumns(target).
    ParquetRows(ParquetFileWriter& writer, const RowTarget& target, ProblemList& lost);

    void rows(const RowBatchView& batch) override;

private:
    void add(const FieldValue& value, std::size_t column, std::uint64_t record);
    void addLost(std::size_t column, std::uint64_t record, const FieldValue& value,
                 std::string_view fault);

    ParquetFileWriter& m_writer;
    const RowTarget& m_target;
    ProblemList& m_lost;
};
