// One column of a table as the report sees it.
#pragma once

#include <cstdint>
#include <string>

#include "FieldType.h"

struct TFieldDef {
    std::string Name;  // UTF-8
    TFieldType DataType = ftUnknown;
    std::uint16_t Size = 0;
    std::int32_t Precision = 0;

    friend bool operator==(const TFieldDef&, const TFieldDef&) = default;
};
