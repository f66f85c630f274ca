/*
 * Adds to a table's facts what the Paradox files beside it tell: indexes, column rules and
 * references to other tables. Each companion is sorted by its extension; index files go to
 * addIndex and the validity file to addVal, which also looks up the master tables it names. Both
 * write into the one TableFacts, whose code page and columns must be filled in beforehand. A
 * companion that cannot be read becomes a warning, and the others are still handled.
 */
#include "paradox/ParadoxCompanions.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "AsciiCase.h"
#include "ByteReader.h"
#include "CodePage.h"
#include "EngineError.h"
#include "FieldNames.h"
#include "HeaderBytes.h"
#include "PathParts.h"
#include "ReadableText.h"
#include "TableFile.h"
#include "paradox/ParadoxHeader.h"
#include "paradox/ParadoxIndex.h"
#include "paradox/ParadoxVal.h"

namespace {

// The table's change count; a validity file written since keeps the same.
constexpr std::uint64_t TableChangeCountOffset = 0x2E;
// Paradox writes headers of 2 KiB unless the fields need more.
constexpr std::size_t UsualHeaderBytes = 2048;
// Headers state their length in 16 bits: the first read, then at most 64 KiB.
constexpr std::uint64_t HeaderBudget = UsualHeaderBytes + MaxHeaderBytes;
// 255 fields with every check, a lookup and 255-byte values, and a few hundred references,
// take well under 1 MiB.
constexpr std::uint64_t MaxValBytes = std::uint64_t{1} << 20;

// TreeHalf is the .ynn or .ygn file that goes with an .xnn or .xgn; it is only checked for its
// partner, not read. Other covers whatever is no index, .val included.
enum class IndexKind { Primary, Single, Composite, TreeHalf, Other };

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// By the extension in lower case: .px, .xnn, .xgn, .ynn, .ygn (n hexadecimal).
IndexKind indexKind(const std::string& extension) {
    if (extension == ".px")
        return IndexKind::Primary;
    if (extension.size() != 4 || (extension[1] != 'x' && extension[1] != 'y'))
        return IndexKind::Other;
    // The letter g is no hexadecimal digit, so the two patterns cannot overlap: .x02 is Single,
    // .xg0 Composite, .yg0 TreeHalf, and .xls is Other because of its l.
    const bool composite = extension[2] == 'g' && isHexDigit(extension[3]);
    if (!composite && !(isHexDigit(extension[2]) && isHexDigit(extension[3])))
        return IndexKind::Other;
    if (extension[1] == 'y')
        return IndexKind::TreeHalf;
    return composite ? IndexKind::Composite : IndexKind::Single;
}

std::string fileName(const std::string& path) {
    return std::string(fileNameOf(path));
}

// C.X02 -> C.Y02 and back, keeping the case of the letter.
std::string otherHalf(std::string name) {
    // The name must have a dot with a letter after it. Callers pass only files whose extension
    // indexKind has found to start with x or y.
    const std::size_t dot = name.rfind('.');
    char& letter = name[dot + 1];
    const bool upper = letter == 'X' || letter == 'Y';
    letter = letter == 'X' || letter == 'x' ? (upper ? 'Y' : 'y') : (upper ? 'X' : 'x');
    return name;
}

// The header of a file with the Paradox layout: one read of the length most headers have, cut
// to the length it states or followed by a read of the rest.
std::vector<std::uint8_t> readHeader(CompanionFile& file) {
    std::vector<std::uint8_t> bytes = file.read(0, UsualHeaderBytes);
    if (bytes.size() < ParadoxHeaderLengthBytes)
        return bytes;
    const std::uint64_t length = paradoxHeaderLength(bytes);
    // A stated length of 6144 brings a second read of 4096 bytes at offset 2048. Where the file
    // ends earlier, read() cuts that short, so the result can be shorter than the length stated.
    if (length > bytes.size()) {
        const std::vector<std::uint8_t> rest = file.read(bytes.size(), length - bytes.size());
        bytes.insert(bytes.end(), rest.begin(), rest.end());
    } else {
        // This only shortens, as bytes holds at least ParadoxHeaderLengthBytes here. The lower
        // bound keeps the length field itself when a header states less, such as 0.
        bytes.resize(std::max<std::uint64_t>(length, ParadoxHeaderLengthBytes));
    }
    return bytes;
}

void warnDamaged(TableFacts& facts, const std::string& kind, const std::string& path,
                 const std::string& fault) {
    facts.warn(WarningCode::IndexUnreadable,
               kind + " " + readableText(fileName(path)) + " is damaged: " + fault);
}

// Records the index once its header reads, then looks for its other half. A missing half therefore
// leaves the index listed beside the warning, while a foreign or unreadable index is left out and
// returns before that check.
void addIndex(const std::string& path, IndexKind kind,
              const std::map<std::string, std::string>& companions, const NameDecoder& decoder,
              int folderFd, TableFacts& facts) {
    try {
        CompanionFile file(path, HeaderBudget, folderFd);
        const std::vector<std::uint8_t> header = readHeader(file);
        IndexFacts index =
            kind == IndexKind::Primary
                ? readParadoxPrimaryIndex(header, facts)
                : readParadoxSecondaryIndex(header, kind == IndexKind::Composite, facts, decoder);
        index.file = fileName(path);
        index.type = kind == IndexKind::Primary  ? IndexType::Px
                     : kind == IndexKind::Single ? IndexType::Xnn
                                                 : IndexType::Xgn;
        facts.indexes.push_back(std::move(index));
    } catch (const ForeignIndexError& error) {
        facts.warn(WarningCode::IndexForeign, "index file " + readableText(fileName(path)) +
                                                  " belongs to another table: " + error.fault());
        return;
    } catch (const EngineError& error) {
        warnDamaged(facts, "index file", path, error.fault());
        return;
    }
    // companions is keyed by the extension in lower case, so for C.X02 the key sought is .y02. A
    // primary index has no other half.
    if (kind != IndexKind::Primary &&
        !companions.contains(lowerAscii(splitExtension(otherHalf(path)).second)))
        warnDamaged(facts, "index file", path,
                    "its other half, " + readableText(otherHalf(fileName(path))) + ", is missing");
}

// The names the report would show for the columns of the master table named, when it stands
// beside the table (under that name, else in any case) and its header reads.
std::optional<std::vector<std::string>> masterColumnNames(const std::string& tablePath,
                                                          const std::string& master,
                                                          const TableFolder* folder) {
    // Keeps what follows the last separator of either kind; without one, npos + 1 is 0 and the
    // whole name stays. So ..\DATA\CUSTOMER is looked for as CUSTOMER.db in the table's own
    // folder.
    const std::string stored = master.substr(master.find_last_of("\\/") + 1);
    const auto [stem, extension] = splitExtension(stored);
    if (stem.empty() || stem == "." || stem == "..")
        return std::nullopt;
    const std::string name = extension.empty() ? stored + ".db" : stored;
    const std::string folderPath = folderOf(tablePath);
    const int folderFd = folder ? folder->fd : NoFolder;
    std::optional<CompanionFile> file;
    try {
        file.emplace(pathInFolder(folderPath, name), HeaderBudget, folderFd);
    } catch (const EngineError&) {
        // Tried second, so that an exact name wins over one that differs only in case.
        const auto found =
            findIgnoringCase(pathInFolder(folderPath, name), folder ? &folder->names : nullptr);
        if (!found)
            return std::nullopt;
        try {
            file.emplace(*found, HeaderBudget, folderFd);
        } catch (const EngineError&) {
            return std::nullopt;
        }
    }
    try {
        const std::vector<std::uint8_t> header = readHeader(*file);
        std::vector<TFieldDef> fields = readParadoxHeader(header, file->size()).fields;
        renameDuplicateFields(fields);
        std::vector<std::string> names;
        names.reserve(fields.size());
        for (TFieldDef& field : fields) names.push_back(std::move(field.Name));
        return names;
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

// The given fields (1-based) among the master's columns; nothing unless all are there.
std::optional<std::vector<std::string>> pick(const std::optional<std::vector<std::string>>& columns,
                                             const std::vector<std::uint16_t>& numbers) {
    if (!columns)
        return std::nullopt;
    std::vector<std::string> names;
    for (const std::uint16_t number : numbers) {
        // The test for 0 keeps number - 1u from wrapping. With two columns, 2 picks the second,
        // while 3 gives up the whole list, as a partial one would no longer line up with the
        // referring fields.
        if (number == 0 || number > columns->size())
            return std::nullopt;
        names.push_back((*columns)[number - 1u]);
    }
    return names;
}

// Copies only the rules that are set, so one the validity file lacks does not erase what target
// already holds.
void applyRules(const ColumnRules& rules, ColumnRules& target) {
    const auto take = [](const auto& from, auto& to) {
        if (from)
            to = from;
    };
    take(rules.required, target.required);
    take(rules.minimum, target.minimum);
    take(rules.maximum, target.maximum);
    take(rules.defaultValue, target.defaultValue);
    take(rules.picture, target.picture);
    take(rules.lookup, target.lookup);
}

void addVal(const std::string& tablePath, const std::string& path,
            std::span<const std::uint8_t> tableHead, const NameDecoder& decoder,
            const TableFolder* folder, TableFacts& facts) {
    ParadoxVal val;
    try {
        CompanionFile file(path, MaxValBytes, folder ? folder->fd : NoFolder);
        // Tested here so that the warning can give the size; the read below would otherwise
        // overrun the budget and throw a more general fault. A file of exactly MaxValBytes is
        // still read.
        if (file.size() > MaxValBytes) {
            warnDamaged(facts, "validity file", path,
                        "it is " + std::to_string(file.size()) +
                            " bytes, more than any validity file needs (" +
                            std::to_string(MaxValBytes) + "), and is left unread");
            return;
        }
        val = readParadoxVal(file.read(0, file.size()), facts, decoder);
    } catch (const EngineError& error) {
        warnDamaged(facts, "validity file", path, error.fault());
        return;
    }
    const ByteReader head(tableHead);
    const std::uint8_t changeCount = head.u8(TableChangeCountOffset);
    // A table head too short to reach the change count leaves the reader not ok, and nothing is
    // compared. A mismatch only warns; the rules are applied all the same.
    if (head.ok() && changeCount != val.changeCount)
        facts.warn(WarningCode::ValStale,
                   "validity file " + readableText(fileName(path)) +
                       " was written for an older state of the table (change count " +
                       std::to_string(val.changeCount) + ", the table's " +
                       std::to_string(changeCount) + "); its checks may no longer apply");
    for (const std::string& fault : val.faults) warnDamaged(facts, "validity file", path, fault);
    // Each key must be a position in facts.columns, and that column's rules must exist, as both
    // are used directly.
    for (const auto& [column, rules] : val.rules) applyRules(rules, *facts.columns[column].rules);
    // Each master read once, however many references name it.
    std::map<std::string, std::optional<std::vector<std::string>>> masters;
    for (ParadoxValReference& reference : val.references) {
        // A master that cannot be read is kept as nothing, so it is not tried again. The key is
        // the name as stored, so two spellings of one table are read separately.
        auto master = masters.find(reference.table);
        if (master == masters.end())
            master =
                masters
                    .emplace(reference.table, masterColumnNames(tablePath, reference.table, folder))
                    .first;
        ReferenceFacts added;
        added.fields = std::move(reference.fields);
        added.tableFields = pick(master->second, reference.tableFieldNumbers);
        added.table = std::move(reference.table);
        added.onUpdate = std::move(reference.onUpdate);
        facts.references.push_back(std::move(added));
    }
}

}  // namespace

void addParadoxCompanionFacts(const std::string& tablePath,
                              const std::map<std::string, std::string>& companions,
                              std::span<const std::uint8_t> tableHead, TableFacts& facts,
                              const TableFolder* folder) {
    const NameDecoder decoder(facts.codePage);
    // The map is ordered by extension, so files are handled in the same order on each run: .px,
    // then .val, then .x02.
    for (const auto& [extension, path] : companions) {
        const IndexKind kind = indexKind(extension);
        // A .ynn without its .xnn is reported here, and the reverse in addIndex, so a pair with
        // one half missing is not warned of twice.
        if (kind == IndexKind::TreeHalf) {
            if (!companions.contains(lowerAscii(splitExtension(otherHalf(path)).second)))
                warnDamaged(
                    facts, "index file", path,
                    "its other half, " + readableText(otherHalf(fileName(path))) + ", is missing");
        } else if (kind != IndexKind::Other) {
            addIndex(path, kind, companions, decoder, folder ? folder->fd : NoFolder, facts);
        } else if (extension == ".val") {
            addVal(tablePath, path, tableHead, decoder, folder, facts);
        }
    }
}
