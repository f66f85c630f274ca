// The table component: names a table file, opens it to read its column definitions, closes it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TableStructure.h"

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

    void setPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }

private:
    std::vector<TFieldDef> readFieldDefs() const;
    std::vector<TFieldDef> readDbf(const TableFileHead& head) const;
    std::vector<TFieldDef> readParadox(const TableFileHead& head) const;

    std::string m_tableName;
    bool m_active = false;
    std::vector<TFieldDef> m_fieldDefs;
    PasswordPrompt m_passwordPrompt;
};
