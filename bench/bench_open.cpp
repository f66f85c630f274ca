// Opening and reporting a table costs the same whatever the table's size: only its header is
// read, and of its index files only their headers and tag directories. Prints time per report
// and bytes read per report for a 1 KiB and a 1 GiB (sparse) table, and for the same dBASE
// tables with a five-tag structural .cdx of 100 MiB (sparse) beside each.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "DbfBuilder.h"
#include "ParadoxBuilder.h"
#include "ReportLines.h"
#include "StructureReport.h"
#include "Table.h"
#include "XbaseIndexBuilder.h"

namespace {

constexpr int Rounds = 2000;
constexpr std::uintmax_t OneGiB = 1ull << 30;
constexpr std::uintmax_t IndexSize = 100ull << 20;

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

// Prints one row; returns the bytes read per report.
long long measure(const char* label, const std::string& path) {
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
    return read / Rounds;
}

// Bytes read per report of the 1 KiB and the 1 GiB table.
template <typename Builder>
std::pair<long long, long long> run(const char* format, const Builder& builder,
                                    const std::filesystem::path& folder,
                                    const std::string& extension) {
    const std::string small = (folder / ("small" + extension)).string();
    const std::string large = (folder / ("large" + extension)).string();
    builder.writeTo(small);
    builder.writeTo(large);
    std::filesystem::resize_file(small, std::max<std::uintmax_t>(1024, std::filesystem::file_size(small)));
    std::filesystem::resize_file(large, OneGiB);  // sparse: no disk is used for the records
    return {measure((std::string(format) + ", 1 KiB").c_str(), small),
            measure((std::string(format) + ", 1 GiB").c_str(), large)};
}

// The dBASE rows again, each table with a structural .cdx of five tags grown to 100 MiB; then
// what the .cdx adds to the bytes read at each size. without: the rows without it.
void runWithIndex(DbfBuilder dbf, const std::filesystem::path& folder,
                  std::pair<long long, long long> without) {
    dbf.tableFlags(0x01);
    std::vector<IndexTagShape> tags;
    for (int i = 1; i <= 5; ++i)
        tags.push_back({"TAG" + std::to_string(i), "UPPER(FIELD" + std::to_string(i) + ")", "",
                        false, false, false});
    const std::vector<std::uint8_t> cdx = buildCdx(tags).bytes;
    long long added[2] = {};
    for (const auto& [name, size] : {std::pair{"indexed1k", std::uintmax_t{1024}},
                                     std::pair{"indexed1g", OneGiB}}) {
        const std::string table = (folder / (std::string(name) + ".dbf")).string();
        const std::filesystem::path index = folder / (std::string(name) + ".cdx");
        dbf.writeTo(table);
        std::filesystem::resize_file(table, std::max(size, std::filesystem::file_size(table)));
        std::ofstream(index, std::ios::binary)
            .write(reinterpret_cast<const char*>(cdx.data()),
                   static_cast<std::streamsize>(cdx.size()));
        std::filesystem::resize_file(index, IndexSize);
        const bool large = size == OneGiB;
        const long long read =
            measure(large ? "dBASE + 100 MiB .cdx, 1 GiB" : "dBASE + 100 MiB .cdx, 1 KiB", table);
        added[large] = read - (large ? without.second : without.first);
    }
    std::printf("the .cdx adds %lld bytes read/report beside the 1 KiB table, %lld beside the "
                "1 GiB table\n",
                added[0], added[1]);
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
    runWithIndex(dbf, folder, run("dBASE", dbf, folder, ".dbf"));
    run("Paradox", paradox, folder, ".db");
    std::filesystem::remove_all(folder);
}
