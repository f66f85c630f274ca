// The table component: names a table file, opens it to read its column definitions, closes it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "xbase/LinkedTable.h"
#include "TableFacts.h"
#include "TableStructure.h"

class FolderNames;
struct TableFolder;
class FolderListings;
class ContainerCache;
struct TableFileHead;

class TTable final : public TableStructure {
public:
    // Asks the user for the password of an encrypted table; nothing means the user cancelled.
    // retry is true after a wrong password.
    using PasswordPrompt =
        std::function<std::optional<std::string>(const std::string& tablePath, bool retry)>;

    const std::string& TableName() const override { return m_tableName; }
    // Refused with an EngineError while the table is open; the name then stays as it was.
    void setTableName(const std::string& tableName);

    bool Active() const override { return m_active; }
    // Opening reads the header afresh and never writes to any file. Throws EngineError, whose
    // text ends with the table's path on a line of its own; the table then stays closed.
    void setActive(bool active) override;

    const std::vector<TFieldDef>& FieldDefs() const override { return m_fieldDefs; }

    // Everything the header states, from the last successful open; still there once the table
    // is closed again.
    const TableFacts& Facts() const { return m_facts; }

    void setPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    // Off: an encrypted Paradox table is read from its header (only its data blocks are
    // enciphered) without asking for or checking its password; its facts say so in a
    // password-not-checked warning. On by default.
    void setPasswordChecked(bool checked) { m_passwordChecked = checked; }
    // The code page of the names as iconv knows it ("CP866"); empty means the table decides.
    void setEncoding(std::string iconvName) { m_encoding = std::move(iconvName); }
    // The table's folder as a walk or a run has read it: its names are used in place of reading
    // the folder again for the files beside the table, and where it is held open, the table
    // and those files are opened relative to it by name (TableName() still names them in
    // messages). It must outlive the opening.
    void setFolder(const TableFolder* folder) { m_folder = folder; }
    // The database containers a run has parsed, reused for this table's; it must outlive the
    // opening. None: the container is read for this table alone.
    void setContainerCache(ContainerCache* containers) { m_containers = containers; }

private:
    int folderFd() const;
    const FolderNames* folderNames() const;
    std::vector<TFieldDef> readFieldDefs(TableFacts& facts) const;
    std::vector<TFieldDef> readDbf(const TableFileHead& head, TableFacts& facts) const;
    std::vector<TFieldDef> readParadox(const TableFileHead& head, TableFacts& facts) const;
    std::optional<LinkedTable> readLinkedTable(const std::string& path,
                                               FolderListings& listings) const;

    std::string m_tableName;
    bool m_active = false;
    std::vector<TFieldDef> m_fieldDefs;
    TableFacts m_facts;
    std::string m_encoding;
    PasswordPrompt m_passwordPrompt;
    bool m_passwordChecked = true;
    const TableFolder* m_folder = nullptr;
    ContainerCache* m_containers = nullptr;
    bool m_readDatabase = true;  // false for a relation's parent: its container is not read
    // A relation's parent: its folder as the table that names it listed it.
    const FolderNames* m_listedNames = nullptr;
};
