#include "FieldNames.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "AsciiCase.h"

namespace {

// FNV-1a over the name with ASCII letters in lower case: equal for names the same but for case.
std::uint64_t caselessHash(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : name) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        hash = (hash ^ static_cast<unsigned char>(lower)) * 0x100000001b3;
    }
    return hash;
}

// Whether two names might be the same but for ASCII case. Nearly every table has no such pair,
// and sorting their hashes shows it for a fraction of what the renaming below costs; equal
// hashes send the table there, which then decides by the names themselves.
bool namesMayRepeat(const std::vector<TFieldDef>& fields) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(fields.size());
    for (const TFieldDef& field : fields) hashes.push_back(caselessHash(field.Name));
    std::ranges::sort(hashes);
    return std::ranges::adjacent_find(hashes) != hashes.end();
}

}  // namespace

void renameDuplicateFields(std::vector<TFieldDef>& fields) {
    if (!namesMayRepeat(fields))
        return;
    // The names seen so far, kept in one block on the stack for a table of ordinary width:
    // an allocation for each name cost more than the rest of the check.
    std::array<std::byte, std::size_t{32} * 1024> arena;
    std::pmr::monotonic_buffer_resource memory(arena.data(), arena.size());
    std::pmr::unordered_set<std::string> delivered(&memory);
    delivered.reserve(fields.size());
    // Per repeated name, the first suffix not yet tried: names only ever join the delivered
    // ones, so every suffix below it stays taken, and a name repeated n times costs n tries in
    // all instead of n * n / 2.
    std::pmr::unordered_map<std::string, unsigned> nextSuffix(&memory);
    for (TFieldDef& field : fields) {
        std::string key = lowerAscii(field.Name);
        if (delivered.contains(key)) {
            unsigned& suffix = nextSuffix.try_emplace(key, 1).first->second;
            for (;; ++suffix) {
                std::string candidate = field.Name + "_" + std::to_string(suffix);
                std::string candidateKey = lowerAscii(candidate);
                if (!delivered.contains(candidateKey)) {
                    field.Name = std::move(candidate);
                    key = std::move(candidateKey);
                    ++suffix;
                    break;
                }
            }
        }
        delivered.insert(std::move(key));
    }
}
