#include "CompanionCheck.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>

#include "ByteReader.h"
#include "CheckSource.h"
#include "EngineError.h"
#include "PathParts.h"
#include "ProblemList.h"
#include "ReadableText.h"

namespace {

// The Paradox header every index file shares: the file type, and the records the file holds,
// one per key in a secondary index.
constexpr std::uint64_t IndexFileTypeOffset = 0x04;     // u8
constexpr std::uint64_t IndexRecordCountOffset = 0x06;  // u32
constexpr std::size_t IndexHeadBytes = 0x0A;
// Only the secondary indexes kept up to date with every change (.Xnn type 5, .XGn type 8): the
// others (3 and 6) are left out of date by design and rebuilt when next used.
constexpr std::array<std::uint8_t, 2> MaintainedIndexTypes = {5, 8};

void addProblem(CheckResult& result, std::string_view code, std::string fault) {
    ProblemList problems(std::move(result.problems));
    problems.addMany(code, 1, std::move(fault));
    result.problems = problems.take();
}

}  // namespace

void addStaleVal(const TableFacts& facts, CheckResult& result) {
    for (const TableWarning& warning : facts.warnings)
        if (warning.code == WarningCode::ValStale)
            addProblem(result, CheckCode::ValStale, warning.message);
}

void addStaleIndexes(const TableFacts& facts, int folderFd, CheckResult& result) {
    if (facts.format != TableFormat::Paradox)
        return;
    for (const IndexFacts& index : facts.indexes) {
        if (index.type != IndexType::Xnn && index.type != IndexType::Xgn)
            continue;
        std::array<std::uint8_t, IndexHeadBytes> head{};
        std::size_t got = 0;
        try {
            const std::unique_ptr<CheckSource> file =
                openFileSource(pathInFolder(folderOf(facts.path), index.file), folderFd);
            got = file->read(0, head);
        } catch (const EngineError&) {
            continue;
        }
        const ByteReader reader(std::span<const std::uint8_t>(head).first(got));
        const std::uint8_t type = reader.u8(IndexFileTypeOffset);
        const std::uint32_t keys = reader.u32(IndexRecordCountOffset);
        if (!reader.ok() ||
            std::ranges::find(MaintainedIndexTypes, type) == MaintainedIndexTypes.end())
            continue;
        // An index in step with the header's count is not stale where the records are damaged
        // (the check says so already), nor one in step with the records where the header is.
        if (keys != result.recordsRead && keys != result.recordsStated)
            addProblem(result, CheckCode::IndexStale,
                       "index file " + readableText(index.file) + " holds " + std::to_string(keys) +
                           " keys, the table " + std::to_string(result.recordsRead) + " records");
    }
}
