// The 30 field kinds a column can have, and the text the structure report prints for each.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The numbering is fixed: it indexes FieldTypeDescriptions.
enum TFieldType : std::uint8_t {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
};

constexpr std::size_t FieldTypeCount = 30;

// The closing brace of the last text is part of the product's wording.
inline constexpr std::array<std::string_view, FieldTypeCount> FieldTypeDescriptions = {
    "unknown or undetermined",
    "Character or string field",
    "16-bit integer field",
    "32-bit integer field",
    "16-bit unsigned integer field",
    "Boolean field",
    "Floating-point numeric field",
    "Money field",
    "Binary-Coded Decimal field",
    "Date field",
    "Time field",
    "Date and time field",
    "Fixed number of bytes (binary storage)",
    "Variable number of bytes (binary storage)",
    "Auto-incrementing 32-bit integer counter field",
    "Binary Large OBject field",
    "Text memo field",
    "Bitmap field",
    "Formatted text memo field",
    "Paradox OLE field",
    "dBASE OLE field",
    "Typed binary field",
    "Output cursor from an Oracle stored procedure (TParam only)",
    "Fixed character field",
    "Wide string field",
    "Large integer field",
    "Abstract Data Type field",
    "Array field",
    "REF field",
    "DataSet field}",
};

// The enumerator's own name ("ftString"), for diagnostics and tests.
std::string_view fieldTypeName(TFieldType type);

// Kinds whose values live in a memo or blob file beside the table, not in the record.
constexpr bool isMemoKind(TFieldType kind) {
    return kind == ftMemo || kind == ftBlob || kind == ftGraphic || kind == ftFmtMemo ||
           kind == ftParadoxOle || kind == ftDBaseOle || kind == ftTypedBinary;
}
