// A table's rows as PostgreSQL's COPY ... FROM stdin in text format, to go inside a script
// that psql runs: a tab between values, \N for null, backslash escapes, bytea in hex.
#pragma once

#include <string>

#include "ProblemList.h"
#include "RowOutput.h"
#include "RowTarget.h"

class CopyTextWriter final : public RowSink {
public:
    // Values that a PostgreSQL column cannot hold go to lost, written as null.
    CopyTextWriter(RowOutput& output, const RowTarget& target, ProblemList& lost);

    void start();  // the COPY statement
    void rows(const RowBatchView& batch) override;
    void finish();  // the end-of-data line

private:
    RowOutput& m_output;
    const RowTarget& m_target;
    ProblemList& m_lost;
    std::string m_buffer;
};
