// What the report needs from a table: its name, opening and closing, and its columns.
#pragma once

#include <string>
#include <vector>

#include "FieldDef.h"

class TableStructure {
public:
    virtual ~TableStructure() = default;

    // Full path of the table file; empty when no table is meant.
    virtual const std::string& TableName() const = 0;
    virtual bool Active() const = 0;
    // Opening reads the column definitions afresh; it throws when the table cannot be opened
    // and the table stays closed.
    virtual void setActive(bool active) = 0;
    // Valid while the table is open: one definition per column, in column order.
    virtual const std::vector<TFieldDef>& FieldDefs() const = 0;
};
