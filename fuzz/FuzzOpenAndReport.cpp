// The whole path a user's click takes: a file named .dbf or .db is opened by the table
// component and reported into lines that hold only a few kilobytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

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

// The folder the input file is written to, one per run, removed when the run ends.
class InputFolder {
public:
    InputFolder() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            base = "/tmp";
        std::string pattern = (base / "tabulix-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz_open_report: cannot make a temporary folder");
            std::abort();
        }
        m_path = pattern;
    }
    ~InputFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string writeInput(const std::uint8_t* data, std::size_t size, const char* extension) {
    static const InputFolder folder;
    const std::string path = (folder.path() / (std::string("input") + extension)).string();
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
