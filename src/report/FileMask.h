// Which file names a folder listing offers as tables; the file list and the companion's folder
// walk share it. Names are bytes: they need not be UTF-8.
#pragma once

#include <string_view>

// The file list's mask: patterns separated by ';'.
inline constexpr std::string_view TableFileMask = "*.dbf;*.db";

// Whether the name matches one of the mask's patterns, ASCII letters compared without case.
// '*' stands for any run of bytes, '?' for one character (one UTF-8 sequence, or one byte).
bool matchesFileMask(std::string_view name, std::string_view mask);

// A file a listing leaves out whatever the mask: hidden, as a leading dot marks it.
inline bool isHiddenName(std::string_view name) {
    return name.starts_with('.');
}
