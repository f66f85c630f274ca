/*
 * Finds text values that hold a NUL character and reports their bytes to the problem list,
 * returning true so the caller can write null instead.
 */
#include "RowTarget.h"

#include <span>

bool lostNulText(const FieldValue& value, std::uint64_t record, std::string_view column,
                 ProblemList& lost) {
    if (value.kind != ValueKind::Text || value.text.find('\0') == std::string_view::npos)
        return false;
    lost.add(RowCode::NulInText, record, column,
             {reinterpret_cast<const std::uint8_t*>(value.text.data()), value.text.size()},
             "text holding a NUL character, which PostgreSQL's text cannot hold");
    return true;
}
