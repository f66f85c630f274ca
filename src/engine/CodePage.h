// Conversion of names and passwords between a table's code page and UTF-8.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

// A Windows/DOS code page number (437, 1252, 65001 for UTF-8); 0 when the table names none.
using CodePageNumber = int;
constexpr CodePageNumber UnknownCodePage = 0;
constexpr CodePageNumber Utf8CodePage = 65001;

// Decodes the names of one table. With an unknown or unsupported code page a name is read as
// UTF-8 when it is valid UTF-8, else as Windows-1252. Bytes that do not decode, and control
// characters, become U+FFFD: a name never fails to decode and never breaks a report line.
class NameDecoder {
public:
    explicit NameDecoder(CodePageNumber codePage);
    ~NameDecoder();
    NameDecoder(const NameDecoder&) = delete;
    NameDecoder& operator=(const NameDecoder&) = delete;

    std::string toUtf8(std::string_view bytes) const;

private:
    iconv_t m_converter;  // (iconv_t)-1 when the code page is unknown or unsupported
    iconv_t m_fallback;   // Windows-1252, only when m_converter is missing
};

// Encodes UTF-8 text in the given code page; nothing when a character has no encoding there.
std::optional<std::string> encodeFromUtf8(std::string_view text, CodePageNumber codePage);

// The iconv name of a code page, or nothing when iconv here has no converter for it.
std::optional<std::string> iconvName(CodePageNumber codePage);
