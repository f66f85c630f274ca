#include "FieldNames.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_set>

#include "AsciiCase.h"

namespace {

// Whether two names are the same but for ASCII case: one sort finds out, and nearly every
// table has no such pair, so the renaming below is seldom needed.
bool anyNamesRepeat(const std::vector<TFieldDef>& fields) {
    std::vector<std::string> keys;
    keys.reserve(fields.size());
    for (const TFieldDef& field : fields) keys.push_back(lowerAscii(field.Name));
    std::vector<std::string_view> sorted(keys.begin(), keys.end());  // cheaper to move about
    std::ranges::sort(sorted);
    return std::ranges::adjacent_find(sorted) != sorted.end();
}

}  // namespace

void renameDuplicateFields(std::vector<TFieldDef>& fields) {
    if (!anyNamesRepeat(fields))
        return;
    // The names seen so far, kept in one block on the stack for a table of ordinary width:
    // an allocation for each name cost more than the rest of the check.
    std::array<std::byte, std::size_t{32} * 1024> arena;
    std::pmr::monotonic_buffer_resource memory(arena.data(), arena.size());
    std::pmr::unordered_set<std::string> delivered(&memory);
    delivered.reserve(fields.size());
    for (TFieldDef& field : fields) {
        std::string key = lowerAscii(field.Name);
        if (delivered.contains(key)) {
            for (unsigned suffix = 1;; ++suffix) {
                std::string candidate = field.Name + "_" + std::to_string(suffix);
                key = lowerAscii(candidate);
                if (!delivered.contains(key)) {
                    field.Name = std::move(candidate);
                    break;
                }
            }
        }
        delivered.insert(std::move(key));
    }
}
