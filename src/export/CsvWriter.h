// A table's rows as CSV (RFC 4180: CRLF line ends, fields with a quote, comma or line break
// quoted, quotes doubled), UTF-8, a header row of the column names. Null is an empty field and
// empty text a quoted empty field, as PostgreSQL's COPY ... CSV reads them; bytes in bytea's
// hex form, dates and times in ISO form.
#pragma once

#include <string>

#include "ProblemList.h"
#include "RowOutput.h"
#include "RowTarget.h"

class CsvWriter final : public RowSink {
public:
    CsvWriter(RowOutput& output, const RowTarget& target, ProblemList& lost);

    void start();  // the header row
    void rows(const RowBatchView& batch) override;
    void finish();

private:
    RowOutput& m_output;
    const RowTarget& m_target;
    ProblemList& m_lost;
    std::string m_buffer;
};
