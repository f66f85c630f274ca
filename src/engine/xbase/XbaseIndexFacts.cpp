/*
 * Finds the index files among a table's companions, reads each with the layout its header fits,
 * and adds the tags to the table's facts. addXbaseIndexFacts picks and opens the files;
 * addXbaseIndexFile chooses a layout, reads into an IndexFileBytes, turns its faults into warnings
 * and hands the tags to addTags. The code page and the columns in facts must be filled in
 * beforehand, because names are decoded with the one and key expressions matched against the
 * other. An EngineError from one file becomes a warning, and the next file is still read.
 */
#include "xbase/XbaseIndexFacts.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "AsciiCase.h"
#include "CodePage.h"
#include "EngineError.h"
#include "PathParts.h"
#include "ReadableText.h"
#include "TableFile.h"
#include "xbase/CdxIndex.h"
#include "xbase/IdxIndex.h"
#include "xbase/MdxIndex.h"
#include "xbase/NdxIndex.h"
#include "xbase/NsxIndex.h"
#include "xbase/NtxIndex.h"

namespace {

using Head = std::span<const std::uint8_t>;

// One row of the table that drives both the choice and the reading. The read functions share one
// signature so that a row can be called without knowing its layout; the single-index readers need
// only the head, so captureless lambdas drop the source for them.
struct IndexLayout {
    std::string_view extension;
    HeaderFault (*check)(Head);
    void (*read)(IndexSource&, Head, IndexFileBytes&);
};

// In the order a file whose header does not fit its extension's layout is tried: the layouts
// with the most distinctive headers first.
constexpr std::array<IndexLayout, 6> Layouts = {{
    {".mdx", checkMdxHeader, readMdx},
    {".nsx", checkNsxHeader, readNsx},
    {".cdx", checkCompactHeader, readCompactIndex},
    {".ntx", checkNtxHeader,
     [](IndexSource&, Head head, IndexFileBytes& out) { readNtx(head, out); }},
    {".ndx", checkNdxHeader,
     [](IndexSource&, Head head, IndexFileBytes& out) { readNdx(head, out); }},
    {".idx", checkIdxHeader,
     [](IndexSource&, Head head, IndexFileBytes& out) { readIdx(head, out); }},
}};

// The layout to read a file with: the one its extension names when the header fits it (an
// .idx may also be compact), else the first whose header fits. When none fits, throws what is
// wrong with the header for the extension's own layout.
const IndexLayout& chooseLayout(Head head, std::string_view extension) {
    if (head.empty())
        throw EngineError("the file is empty");
    // For .idx the compact layout is tried first and the plain .idx layout second. For other
    // extensions both rounds of the loop below are the same.
    const std::string_view preferred = extension == ".idx" ? ".cdx" : extension;
    HeaderFault ownFault;
    for (const std::string_view first : {preferred, extension}) {
        for (const IndexLayout& layout : Layouts) {
            if (layout.extension != first)
                continue;
            const HeaderFault fault = layout.check(head);
            if (!fault)
                return layout;
            // The fault of the extension's own layout replaces an earlier one: an .idx that fits
            // neither layout is reported with what checkIdxHeader says, not with the compact
            // layout's fault.
            if (!ownFault || first == extension)
                ownFault = fault;
        }
    }
    // The extension may be misleading, so a file named .ndx with an .ntx header can still be read,
    // by the first row that accepts it.
    for (const IndexLayout& layout : Layouts) {
        if (!layout.check(head))
            return layout;
    }
    // ownFault is empty here only when the extension names no row of Layouts.
    throw EngineError(ownFault ? *ownFault : "its header fits none of the index layouts read here");
}

// A companion file whose first bytes are read once, so that the readers' header and
// directory reads inside them cost no further system call.
class CompanionIndexSource final : public IndexSource {
public:
    CompanionIndexSource(const std::string& path, int folderFd)
        : m_file(path, MaxIndexReadBytes, folderFd) {
        m_first = m_file.read(0, IndexFirstReadBytes);
    }
    std::uint64_t size() const override { return m_file.size(); }
    std::span<const std::uint8_t> first() override { return m_first; }
    std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t count) override {
        // True when the first read took in the whole file, as for a file of up to 16384 bytes. A
        // read that runs past the end can then be cut short from memory.
        const bool whole = m_first.size() == m_file.size();
        // In a 40000-byte file, 384 bytes at 16000 come from memory, but 982 bytes there go to the
        // file, since only 384 are left in m_first. Testing offset first keeps the subtraction
        // from wrapping.
        if (offset <= m_first.size() && (whole || count <= m_first.size() - offset)) {
            const std::span<const std::uint8_t> first(m_first);
            return first.subspan(offset, std::min<std::uint64_t>(count, m_first.size() - offset));
        }
        // Replaces the bytes of the last such read, so a span from it must not be used after this.
        // m_first is left alone, which keeps head valid while the tag headers are read.
        m_last = m_file.read(offset, count);
        return m_last;
    }

private:
    CompanionFile m_file;
    std::vector<std::uint8_t> m_first;
    std::vector<std::uint8_t> m_last;  // the last read past the first bytes
};

// An .mdx names its table in 16 bytes: a longer base name is cut there.
bool namesTable(std::string_view stored, std::string_view tableStem) {
    constexpr std::size_t StoredNameRoom = 15;
    if (stored.empty() || equalIgnoringAsciiCase(stored, tableStem))
        return true;
    // For the table customer_history, a stored "customer_histor" (15 characters) matches as a cut
    // name, while a stored "customer" is too short to have been cut and counts as another table.
    // The length tests come first, so the prefix is as long as the stored name.
    return stored.size() >= StoredNameRoom && tableStem.size() > stored.size() &&
           equalIgnoringAsciiCase(stored, tableStem.substr(0, stored.size()));
}

// The column an expression is exactly the name of (its own or a container's long name).
std::optional<std::vector<std::string>> singleColumn(std::string_view expression,
                                                     const TableFacts& facts) {
    const std::size_t first = expression.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    // For "  NAME " first is 2 and the last non-blank is at 5, so 5 - 2 + 1 = 4 characters are
    // kept.
    expression = expression.substr(first, expression.find_last_not_of(' ') - first + 1);
    for (const ColumnFacts& column : facts.columns) {
        if (column.system)
            continue;
        // The whole expression has to match, so UPPER(NAME) names no column here. The result is
        // the column's name even when the expression used the long name.
        if (equalIgnoringAsciiCase(column.name, expression) ||
            (column.rules->longName && equalIgnoringAsciiCase(*column.rules->longName, expression)))
            return std::vector<std::string>{column.name};
    }
    return std::nullopt;
}

void addTags(const IndexFileBytes& content, const std::string& fileName, TableFacts& facts) {
    const NameDecoder decoder(facts.codePage);
    for (const IndexTagBytes& stored : content.tags) {
        IndexFacts index;
        index.file = fileName;
        index.type = content.type;
        // A tag without a stored name, as from an .ndx, leaves index.tag unset rather than empty.
        if (stored.name)
            index.tag = decoder.toUtf8(*stored.name);
        index.expression = decoder.toUtf8(stored.expression);
        if (!stored.filter.empty())
            index.filter = decoder.toUtf8(stored.filter);
        // Matched in decoded form, so this has to follow the decoding of the expression above.
        index.fields = singleColumn(*index.expression, facts);
        index.unique = stored.unique;
        index.candidate = stored.candidate;
        index.descending = stored.descending;
        // 0 means that the layout gives no key length; it is left unset so that it is not taken
        // for a real length.
        if (stored.keyLength != 0)
            index.keyLength = stored.keyLength;
        facts.indexes.push_back(std::move(index));
    }
}

}  // namespace

bool isXbaseIndexExtension(std::string_view extension) {
    // Compared exactly: the extension must be in lower case and have its dot, as in Layouts.
    return std::ranges::any_of(
        Layouts, [extension](const IndexLayout& layout) { return layout.extension == extension; });
}

void addXbaseIndexFile(IndexSource& source, const std::string& fileName, std::string_view tableStem,
                       TableFacts& facts) {
    // Declared outside the try so that the tags and faults gathered before an error are still
    // there after the catch.
    IndexFileBytes content;
    try {
        const Head head = source.first();
        // Lowered because Layouts holds lower-case extensions; a file ending in .MDX would
        // otherwise lose its preferred layout.
        const std::string extension = lowerAscii(splitExtension(fileName).second);
        chooseLayout(head, extension).read(source, head, content);
    } catch (const EngineError& error) {
        content.faults.push_back(error.fault());
    }
    const std::string shown = readableText(fileName) + ": ";
    for (const std::string& fault : content.faults)
        facts.warn(WarningCode::IndexUnreadable, shown + fault);
    // Only a warning: the tags of an index made for another table are added all the same. The name
    // is set before the tag table is walked, so it is checked even when that walk fails.
    if (content.tableName && !namesTable(*content.tableName, tableStem))
        facts.warn(WarningCode::IndexForeign,
                   shown + "the index was made for the table \"" +
                       NameDecoder(facts.codePage).toUtf8(*content.tableName) + "\"");
    addTags(content, fileName, facts);
}

void addXbaseIndexFacts(const std::string& tablePath,
                        const std::map<std::string, std::string>& companions, TableFacts& facts,
                        int folderFd) {
    // An xBase compiler's own driver keeps its structural index as .nsx.
    if (facts.xbase && facts.xbase->structuralIndex && !companions.contains(".cdx") &&
        !companions.contains(".mdx") && !companions.contains(".nsx")) {
        // Any one of the three extensions silences this. With only an .ntx beside the table the
        // warning is given, and the .ntx is still read below.
        facts.warn(WarningCode::IndexMissing,
                   facts.xbase->foxPro
                       ? "the header says the table has a structural index, but no .cdx "
                         "file stands beside it"
                       : "the header says the table has a production index, but no .mdx "
                         "file stands beside it");
    }
    std::vector<std::string> paths;
    for (const auto& [extension, path] : companions) {
        if (isXbaseIndexExtension(extension))
            paths.push_back(path);
    }
    // companions is ordered by extension; sorting by file name sets the order in which tags and
    // warnings are added to facts.
    std::ranges::sort(paths, {}, [](const std::string& path) { return fileNameOf(path); });
    const std::string_view tableStem = splitExtension(fileNameOf(tablePath)).first;
    for (const std::string& path : paths) {
        const std::string fileName(fileNameOf(path));
        try {
            // A file that cannot be opened throws here, before addXbaseIndexFile and its own catch
            // are reached, so the outer catch has to report it.
            CompanionIndexSource source(path, folderFd);
            addXbaseIndexFile(source, fileName, tableStem, facts);
        } catch (const EngineError& error) {
            facts.warn(WarningCode::IndexUnreadable, readableText(fileName) + ": " + error.fault());
        }
    }
}
