// The whole path a user's click takes: a file named .dbf or .db is opened by the table
// component and reported into lines that hold only a few kilobytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "ReportLines.h"
#include "StructureReport.h"
#include "Table.h"

namespace {

class SmallLines final : public ReportLines {
public:
    void Clear() override { m_used = 0; }
    void Add(std::string_view line) override {
        m_used += line.size() + 2;
        if (m_used > Capacity)
            throw std::runtime_error("line insertion error");
    }

private:
    static constexpr std::size_t Capacity = 8 * 1024;
    std::size_t m_used = 0;
};

std::string writeInput(const std::uint8_t* data, std::size_t size, const char* extension) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tabulix-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string path = folder + "/input" + extension;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the format so one corpus serves both readers.
    if (size == 0)
        return 0;
    const char* extension = (data[0] & 1) ? ".db" : ".dbf";
    const std::string path = writeInput(data + 1, size - 1, extension);

    TTable table;
    int prompts = 0;
    table.setPasswordPrompt([&prompts](const std::string&, bool) -> std::optional<std::string> {
        if (++prompts > 2)
            return std::nullopt;
        return std::string("secret");
    });
    table.setTableName(path);
    SmallLines lines;
    try {
        writeStructureReport(path, table, lines);
    } catch (const std::exception&) {
    }
    if (table.Active())
        __builtin_trap();  // the table must be closed however the report ends
    return 0;
}
