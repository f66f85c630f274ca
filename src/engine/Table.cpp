/*
 * Opens a table in one pass: setActive calls readFieldDefs, which picks the format by extension,
 * reads the head of the file and hands it to readDbf or readParadox. Each fills a TableFacts
 * beside the field list and then adds what the neighbouring files say; duplicate names are renamed
 * after that. The facts are built in a local object and moved into the table once everything has
 * succeeded, so a failed open keeps those of the last good one. A relation's parent takes the same
 * path in a second TTable that reads no container, which ends the recursion after one level.
 */
#include "Table.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "AsciiCase.h"
#include "EngineError.h"
#include "FieldNames.h"
#include "ForeignFile.h"
#include "HeaderBytes.h"
#include "PathParts.h"
#include "TableFile.h"
#include "paradox/ParadoxCompanions.h"
#include "paradox/ParadoxHeader.h"
#include "paradox/ParadoxPassword.h"
#include "xbase/DatabaseContainer.h"
#include "xbase/Dbase7Properties.h"
#include "xbase/DbfHeader.h"
#include "xbase/XbaseIndexFacts.h"

namespace {

constexpr std::size_t MaxCpgBytes = 64;
// The length functions given to readTableHead work on the first read, so it must be long enough
// for either format.
static_assert(FirstReadBytes >= DbfHeaderLengthBytes && FirstReadBytes >= ParadoxHeaderLengthBytes);

// Goes by the name alone, in any case: ORDERS.DBF is xBase. A file called just ".dbf" has no
// extension by splitExtension's rule and is refused.
TableFormat formatOf(const std::string& path) {
    const std::string extension = lowerAscii(splitExtension(fileNameOf(path)).second);
    if (extension == ".dbf")
        return TableFormat::Xbase;
    if (extension == ".db")
        return TableFormat::Paradox;
    throw EngineError("This is not a table file: a table's name ends in .dbf or .db");
}

// The memo file the header asks for: a memo version byte or table flag, or a memo column.
bool needsMemoFile(const TableFacts& facts) {
    // dBASE II keeps no flags at all; FoxBASE's 0xFB does not follow dBASE's memo bit.
    constexpr std::uint32_t FoxBase = 0xFB;
    // Version 0x83 has the top bit and counts as having a memo, 0x03 does not.
    const bool memoBit = (facts.versionCode & 0x80) != 0 && facts.versionCode != FoxBase;
    // The version byte counts only when xBase facts are present, so a Paradox version code is
    // never taken for a memo flag.
    const bool flagged = facts.xbase && (memoBit || facts.xbase->memo);
    return flagged || std::ranges::any_of(facts.columns, [](const ColumnFacts& column) {
               return !column.system && isMemoKind(column.kind);
           });
}

// The extension comes with its dot and in lower case, as the keys of the companions map do.
bool isIndexExtension(const std::string& extension, TableFormat format) {
    if (format == TableFormat::Xbase)
        return isXbaseIndexExtension(extension);
    // .px, then .xnn/.ynn (and .xgn/.ygn) secondary indexes.
    if (extension == ".px")
        return true;
    // The size is tested first so that the indexing stays inside the text. ".x06" and ".yg0" pass;
    // ".xls" fails because neither of its last two letters fits.
    return extension.size() == 4 && (extension[1] == 'x' || extension[1] == 'y') &&
           std::isxdigit(static_cast<unsigned char>(extension[3])) &&
           (std::isxdigit(static_cast<unsigned char>(extension[2])) || extension[2] == 'g');
}

std::string fileName(const std::string& path) {
    return std::string(fileNameOf(path));
}

// Memo, index, .cpg and .val files beside the table, from the one folder pass.
void addCompanionFacts(const std::string& tablePath,
                       const std::map<std::string, std::string>& companions, TableFacts& facts) {
    const bool xbase = facts.format == TableFormat::Xbase;
    if (needsMemoFile(facts)) {
        // FoxPro's memo format has its own extension, so the family the header reader decided on
        // chooses between .fpt and .dbt.
        const std::string extension = !xbase                               ? ".mb"
                                      : facts.xbase && facts.xbase->foxPro ? ".fpt"
                                                                           : ".dbt";
        const auto memo = companions.find(extension);
        if (memo != companions.end()) {
            facts.files.memo = MemoFileFacts{fileName(memo->second), true};
        } else {
            // Named as the table is: TABLE.DBF asks for TABLE.DBT.
            const auto [stem, tableExtension] = splitExtension(fileNameOf(tablePath));
            // One capital in the table's extension is enough: TABLE.Dbf asks for TABLE.DBT,
            // table.dbf for table.dbt.
            const bool upper =
                std::ranges::any_of(tableExtension, [](char c) { return c >= 'A' && c <= 'Z'; });
            facts.files.memo = MemoFileFacts{
                std::string(stem) + (upper ? upperAscii(extension) : extension), false};
            facts.warn(WarningCode::MemoMissing, "the header asks for a memo file, but no " +
                                                     extension + " file stands beside the table");
        }
    }
    // The map is sorted by extension, so the index files are listed in that order, .cdx before
    // .mdx, whatever order the folder gave.
    for (const auto& [extension, path] : companions) {
        if (isIndexExtension(extension, facts.format))
            facts.files.indexes.push_back(fileName(path));
        else if (xbase && extension == ".cpg")
            facts.files.cpg = fileName(path);
        else if (!xbase && extension == ".val")
            facts.files.val = fileName(path);
    }
}

// Puts the delivered names into the facts, with a warning for each one renamed.
void addDeliveredNames(const std::vector<TFieldDef>& fields, TableFacts& facts) {
    // Fields and columns are walked in step. A system column has no field, so it must not advance
    // this iterator: with columns A, a hidden one and B, the second field belongs to B.
    auto field = fields.begin();
    std::vector<TableWarning> renamed;
    for (ColumnFacts& column : facts.columns) {
        if (column.system || field == fields.end())
            continue;
        // The column still has its name from the header here, so a difference means that
        // renameDuplicateFields changed it. The message needs the old name, which is overwritten
        // just below.
        if (field->Name != column.name)
            renamed.push_back({std::string(WarningCode::DuplicateName),
                               "column " + std::to_string(column.number) + " \"" + column.name +
                                   "\" repeats an earlier name and is shown as \"" + field->Name +
                                   "\""});
        column.name = field->Name;
        ++field;
    }
    facts.warnings.insert(facts.warnings.end(), renamed.begin(), renamed.end());
}

}  // namespace

void TTable::setTableName(const std::string& tableName) {
    if (m_active)
        throw EngineError("The table's name cannot change while the table is open", m_tableName);
    m_tableName = tableName;
}

// Asking for the present state does nothing, so reading a changed file again takes a close and
// then an open. m_active is set last, which leaves the table closed after any exception.
void TTable::setActive(bool active) {
    if (active == m_active)
        return;
    if (!active) {
        m_active = false;
        m_fieldDefs.clear();
        return;
    }
    TableFacts facts;
    try {
        m_fieldDefs = readFieldDefs(facts);
    } catch (const EngineError& error) {
        m_fieldDefs.clear();
        // The path is attached here, so the throws further in need not name the table.
        throw EngineError(error.fault(), m_tableName);
    }
    m_facts = std::move(facts);
    m_active = true;
}

std::vector<TFieldDef> TTable::readFieldDefs(TableFacts& facts) const {
    if (m_tableName.empty())
        throw EngineError("No table is named");
    const TableFormat format = formatOf(m_tableName);
    // This stands outside the try block: a file that cannot be read keeps its own message and is
    // not examined as a foreign format.
    const TableFileHead head = readTableHead(
        m_tableName, MaxHeaderBytes, FirstReadBytes,
        format == TableFormat::Xbase ? dbfHeaderLength : paradoxHeaderLength, folderFd());
    std::vector<TFieldDef> fields;
    try {
        fields = format == TableFormat::Xbase ? readDbf(head, facts) : readParadox(head, facts);
    } catch (const EngineError&) {
        // Say what the file really is when it is something well known, not a damaged table.
        if (const auto foreign = describeForeignFile(head.bytes))
            throw EngineError("This is " + *foreign + ", not a table");
        throw;
    }
    // Renaming comes before addDeliveredNames, which finds the renamed columns by comparing the
    // two lists.
    renameDuplicateFields(fields);
    addDeliveredNames(fields, facts);
    // Set after the readers because readParadox replaces the whole facts object, and an earlier
    // value would be lost.
    facts.path = m_tableName;
    return fields;
}

int TTable::folderFd() const {
    return m_folder ? m_folder->fd : NoFolder;
}

// Null when neither source was given. A relation's parent has only the listed names, so it uses
// them while folderFd still returns NoFolder.
const FolderNames* TTable::folderNames() const {
    return m_folder ? &m_folder->names : m_listedNames;
}

std::vector<TFieldDef> TTable::readDbf(const TableFileHead& head, TableFacts& facts) const {
    DbfOptions options;
    options.encoding = m_encoding;
    FolderListings listings(folderOf(m_tableName), folderNames());
    // The companions are looked up before the header is parsed because they affect its meaning: an
    // .fpt or .cdx hints at FoxPro, and a .cpg may give the code page of the names.
    const auto companions = listings.companionsOf(m_tableName);
    options.foxPro = companions.contains(".fpt") || companions.contains(".cdx");
    if (const auto cpg = companions.find(".cpg"); cpg != companions.end()) {
        if (const auto text = readSmallFile(cpg->second, MaxCpgBytes, folderFd()))
            options.cpgCodePage = codePageFromCpgText(*text);
    }
    auto fields = readDbfHeader(head.bytes, head.fileSize, options, &facts);
    addCompanionFacts(m_tableName, companions, facts);
    // Index tags must be in the facts before linkDbase7References runs, since a level 7 rule names
    // its columns through tags.
    addXbaseIndexFacts(m_tableName, companions, facts, folderFd());
    if (m_readDatabase) {
        // Holds a reference to the local listings, so it must not be kept beyond this call.
        const LinkedTableReader readLinked = [this, &listings](const std::string& path) {
            return readLinkedTable(path, listings);
        };
        addDatabaseFacts(m_tableName, facts, readLinked, listings, m_containers);
        linkDbase7References(m_tableName, facts, readLinked, listings);
    }
    return fields;
}

// A parent that cannot be opened gives nothing instead of failing the child. No password prompt is
// passed on, so a parent that needs one ends the same way.
std::optional<LinkedTable> TTable::readLinkedTable(const std::string& path,
                                                   FolderListings& listings) const {
    TTable linked;
    linked.m_tableName = path;
    // Borrowed from the caller's listings, which outlive this local table.
    linked.m_listedNames = &listings.names(folderOf(path));
    linked.m_encoding = m_encoding;
    linked.m_readDatabase = false;  // a relation's parent, read for its tags only
    try {
        linked.setActive(true);
    } catch (const EngineError&) {
        return std::nullopt;
    }
    return LinkedTable{visibleColumnNames(linked.m_facts), linked.m_facts.indexes,
                       columnKeyBytes(linked.m_facts)};
}

std::vector<TFieldDef> TTable::readParadox(const TableFileHead& head, TableFacts& facts) const {
    ParadoxHeader header = readParadoxHeader(head.bytes, head.fileSize, m_encoding);
    // Replaces everything in facts, so the companion facts have to be added afterwards.
    facts = std::move(header.facts);
    const auto companions = findCompanionFiles(m_tableName, folderNames());
    addCompanionFacts(m_tableName, companions, facts);
    addParadoxCompanionFacts(m_tableName, companions, head.bytes, facts, m_folder);
    if (header.passwordChecksum == 0)
        return std::move(header.fields);
    if (!m_passwordChecked) {
        facts.warn(WarningCode::PasswordNotChecked,
                   "the table is protected by a password, which was not asked for or checked; "
                   "the columns come from its header, which is not enciphered");
        return std::move(header.fields);
    }

    // A missing prompt function counts as a cancel. A password that is empty or cannot be written
    // in the table's code page counts as wrong, and the prompt is called again with retry true.
    for (bool retry = false;; retry = true) {
        const std::optional<std::string> password =
            m_passwordPrompt ? m_passwordPrompt(m_tableName, retry) : std::nullopt;
        if (!password)
            throw EngineError("The table is protected by a password, and none was given");
        const auto encoded = encodeFromUtf8(*password, facts.codePage);
        if (encoded && !encoded->empty() &&
            paradoxPasswordChecksum(*encoded) == header.passwordChecksum)
            return std::move(header.fields);
    }
}
