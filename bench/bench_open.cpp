// Opening and reporting a table costs the same whatever the table's size: only its header is
// read. Prints time per report and bytes read per report for a 1 KiB and a 1 GiB (sparse) table.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DbfBuilder.h"
#include "ParadoxBuilder.h"
#include "ReportLines.h"
#include "StructureReport.h"
#include "Table.h"

namespace {

constexpr int Rounds = 2000;
constexpr std::uintmax_t OneGiB = 1ull << 30;

class CountingLines final : public ReportLines {
public:
    void Clear() override { m_count = 0; }
    void Add(std::string_view) override { ++m_count; }

private:
    std::size_t m_count = 0;
};

// Bytes this process has read through system calls so far (/proc/self/io "rchar").
long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

void measure(const char* label, const std::string& path) {
    TTable table;
    table.setTableName(path);
    CountingLines lines;
    const long long before = bytesRead();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Rounds; ++i)
        writeStructureReport(path, table, lines);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const long long read = bytesRead() - before;
    std::printf("%-28s %12ju bytes  %8.1f us/report  %8lld bytes read/report\n", label,
                std::filesystem::file_size(path),
                std::chrono::duration<double, std::micro>(elapsed).count() / Rounds,
                read / Rounds);
}

template <typename Builder>
void run(const char* format, const Builder& builder, const std::filesystem::path& folder,
         const std::string& extension) {
    const std::string small = (folder / ("small" + extension)).string();
    const std::string large = (folder / ("large" + extension)).string();
    builder.writeTo(small);
    builder.writeTo(large);
    std::filesystem::resize_file(small, std::max<std::uintmax_t>(1024, std::filesystem::file_size(small)));
    std::filesystem::resize_file(large, OneGiB);  // sparse: no disk is used for the records
    measure((std::string(format) + ", 1 KiB").c_str(), small);
    measure((std::string(format) + ", 1 GiB").c_str(), large);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/tabulix-bench-XXXXXX";
    const std::filesystem::path folder(::mkdtemp(pattern));
    DbfBuilder dbf;
    for (int i = 1; i <= 20; ++i)
        dbf.field("FIELD" + std::to_string(i), 'C', 20);
    ParadoxBuilder paradox;
    for (int i = 1; i <= 20; ++i)
        paradox.field(ParadoxBuilder::Alpha, 20, "Field " + std::to_string(i));
    dbf.recordCount(1000000);
    std::printf("%d reports each, 20 columns\n", Rounds);
    run("dBASE", dbf, folder, ".dbf");
    run("Paradox", paradox, folder, ".db");
    std::filesystem::remove_all(folder);
}
