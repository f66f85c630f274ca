/*
 * Looks up a field kind's spelling in a table kept in the enum's order.
 */
#include "FieldType.h"

std::string_view fieldTypeName(TFieldType type) {
    static constexpr std::array<std::string_view, FieldTypeCount> Names = {
        "ftUnknown",   "ftString",     "ftSmallint",    "ftInteger",  "ftWord",
        "ftBoolean",   "ftFloat",      "ftCurrency",    "ftBCD",      "ftDate",
        "ftTime",      "ftDateTime",   "ftBytes",       "ftVarBytes", "ftAutoInc",
        "ftBlob",      "ftMemo",       "ftGraphic",     "ftFmtMemo",  "ftParadoxOle",
        "ftDBaseOle",  "ftTypedBinary", "ftCursor",     "ftFixedChar", "ftWideString",
        "ftLargeint",  "ftADT",        "ftArray",       "ftReference", "ftDataSet",
    };
    // The enum's byte can hold values past the last kind, 30 say; these give "?" rather than an
    // index outside the table.
    return type < FieldTypeCount ? Names[type] : std::string_view("?");
}
