#include "Table.h"

#include <filesystem>

#include "AsciiCase.h"
#include "DbfHeader.h"
#include "EngineError.h"
#include "FieldNames.h"
#include "ForeignFile.h"
#include "ParadoxHeader.h"
#include "ParadoxPassword.h"
#include "TableFile.h"

namespace {

// Both formats keep the header length in 16 bits, so no header reaches past 64 KiB.
constexpr std::size_t MaxHeaderBytes = std::size_t{64} * 1024;
constexpr std::size_t MaxCpgBytes = 64;

enum class TableFormat { Dbf, Paradox };

TableFormat formatOf(const std::string& path) {
    const std::string extension = lowerAscii(std::filesystem::path(path).extension().string());
    if (extension == ".dbf")
        return TableFormat::Dbf;
    if (extension == ".db")
        return TableFormat::Paradox;
    throw EngineError("unknown table type: the file name must end in .dbf or .db");
}

}  // namespace

void TTable::setTableName(const std::string& tableName) {
    if (m_active)
        throw EngineError("cannot change the table name of an open table", m_tableName);
    m_tableName = tableName;
}

void TTable::setActive(bool active) {
    if (active == m_active)
        return;
    if (!active) {
        m_active = false;
        m_fieldDefs.clear();
        return;
    }
    try {
        m_fieldDefs = readFieldDefs();
    } catch (const EngineError& error) {
        m_fieldDefs.clear();
        throw EngineError(error.fault(), m_tableName);
    }
    m_active = true;
}

std::vector<TFieldDef> TTable::readFieldDefs() const {
    if (m_tableName.empty())
        throw EngineError("no table name given");
    const TableFormat format = formatOf(m_tableName);
    const TableFileHead head = readTableHead(m_tableName, MaxHeaderBytes);
    std::vector<TFieldDef> fields;
    try {
        fields = format == TableFormat::Dbf ? readDbf(head) : readParadox(head);
    } catch (const EngineError&) {
        // Say what the file really is when it is something well known, not a damaged table.
        if (const auto foreign = describeForeignFile(head.bytes))
            throw EngineError("this is " + *foreign + ", not a table");
        throw;
    }
    renameDuplicateFields(fields);
    return fields;
}

std::vector<TFieldDef> TTable::readDbf(const TableFileHead& head) const {
    DbfOptions options;
    const auto companions = findCompanionFiles(m_tableName);
    options.foxPro = companions.contains(".fpt") || companions.contains(".cdx");
    if (const auto cpg = companions.find(".cpg"); cpg != companions.end()) {
        if (const auto text = readSmallFile(cpg->second, MaxCpgBytes))
            options.cpgCodePage = codePageFromCpgText(*text);
    }
    return readDbfHeader(head.bytes, head.fileSize, options);
}

std::vector<TFieldDef> TTable::readParadox(const TableFileHead& head) const {
    ParadoxHeader header = readParadoxHeader(head.bytes, head.fileSize);
    if (header.passwordChecksum == 0)
        return std::move(header.fields);

    for (bool retry = false;; retry = true) {
        const std::optional<std::string> password =
            m_passwordPrompt ? m_passwordPrompt(m_tableName, retry) : std::nullopt;
        if (!password)
            throw EngineError("the table is protected by a password and none was given");
        const auto encoded = encodeFromUtf8(*password, header.codePage);
        if (encoded && !encoded->empty() &&
            paradoxPasswordChecksum(*encoded) == header.passwordChecksum)
            return std::move(header.fields);
    }
}
