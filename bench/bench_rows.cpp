// bench_rows TABLE: decodes every row of a table to values and hands them to a sink that only
// looks at them; prints the rows, the seconds and the peak memory. The row export's own cost
// without any writer (run through bench-rows.py).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "RowReader.h"
#include "Table.h"

namespace {

class Looker final : public RowSink {
public:
    void rows(const RowBatchView& batch) override {
        for (const FieldValue& value : batch.values)
            sum += static_cast<std::uint64_t>(value.integer) + value.text.size();
    }
    std::uint64_t sum = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_rows TABLE\n");
        return 2;
    }
    TTable table;
    table.setTableName(argv[1]);
    table.setActive(true);
    table.setActive(false);
    const auto start = std::chrono::steady_clock::now();
    Looker sink;
    const RowReadResult result = readRows(table.Facts(), {}, sink);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rows %llu seconds %.3f peak_kib %ld lost %zu (%llu)\n",
                static_cast<unsigned long long>(result.rows), seconds.count(), usage.ru_maxrss,
                result.lost.size(), static_cast<unsigned long long>(sink.sum % 10));
    return 0;
}
