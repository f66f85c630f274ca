// Exact decimal text (RowValues' Decimal: an optional '-', digits, optionally '.' and digits)
// as the integer that the decimal types of Parquet store: the value times 10^scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ParquetEnums.h"

// Empty when the text is not of that form, has more digits after the point than scale, or the
// result has more than 38 digits.
std::optional<Int128> unscaledDecimal(std::string_view text, std::uint32_t scale);
