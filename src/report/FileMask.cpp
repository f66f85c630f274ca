/*
 * Tries the patterns of a mask one after another, each against the whole name, and stops at the
 * first that matches.
 */
#include "FileMask.h"

#include <algorithm>

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Greedy match with one back-off point: the last '*' seen.
bool matchesPattern(std::string_view name, std::string_view pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            ++n;
            while (n < name.size() && isContinuation(name[n])) ++n;
        } else if (p < pattern.size() && lowerAscii(pattern[p]) == lowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            // The last '*' takes one more byte and the rest is retried: with "*.dbf" on
            // "a.db.dbf", 'f' fails at the second dot, so the star grows until it holds "a.db".
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so anything but stars left over fails: "a.db" leaves the 'f' of
    // "*.dbf".
    return p == pattern.size();
}

}  // namespace

bool matchesFileMask(std::string_view name, std::string_view mask) {
    for (std::size_t start = 0; start <= mask.size();) {
        const std::size_t end = std::min(mask.find(';', start), mask.size());
        const std::string_view pattern = mask.substr(start, end - start);
        if (!pattern.empty() && matchesPattern(name, pattern))
            return true;
        // The last pattern ends at mask.size(), so this steps past it and ends the loop.
        start = end + 1;
    }
    return false;
}
