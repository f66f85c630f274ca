// Conversion of names and passwords between a table's code page and UTF-8, and the choice of
// that code page.
#pragma once

#include <iconv.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TableFacts.h"

// A Windows/DOS code page number (437, 1252, 65001 for UTF-8); 0 when the table names none.
using CodePageNumber = int;
constexpr CodePageNumber UnknownCodePage = 0;
constexpr CodePageNumber Utf8CodePage = 65001;

// A code page a table names, and where it names it.
struct CodePageMark {
    CodePageNumber codePage = UnknownCodePage;
    CodePageSource source = CodePageSource::Fallback;
};

// How one table's names are decoded. option: an iconv name the user gave, else empty (taken as
// iconv reads it, without its "//" suffixes). The first mark iconv knows wins, found without
// loading a converter when every name is ASCII; without one, UTF-8 when every name is valid
// UTF-8 and not all ASCII, else what libuchardet detects over all the names together when it
// is not a Western code page and decodes every name cleanly, else the fallback (each name
// UTF-8 if valid, else Windows-1252).
CodePageFacts chooseCodePage(const std::string& option, std::span<const CodePageMark> marks,
                             std::span<const std::string_view> names);

// Decodes the names of one table. Bytes that do not decode, and control characters, become
// U+FFFD: a name never fails to decode and never breaks a report line.
class NameDecoder {
public:
    explicit NameDecoder(const CodePageFacts& codePage);
    ~NameDecoder();
    NameDecoder(const NameDecoder&) = delete;
    NameDecoder& operator=(const NameDecoder&) = delete;

    // clean, when given, is set to false if any byte had to be replaced.
    std::string toUtf8(std::string_view bytes, bool* clean = nullptr) const;

private:
    // Opened at the first name that is not plain ASCII: most tables have none, and loading a
    // converter costs more than reading the whole header.
    void openConverters() const;

    std::string m_codePage;   // iconv name; empty for the fallback
    bool m_asciiAsIs = true;  // false when the user chose the code page: decode everything
    mutable bool m_opened = false;
    mutable iconv_t m_converter;  // (iconv_t)-1 when the code page is unknown or unsupported
    mutable iconv_t m_fallback;   // Windows-1252, only when m_converter is missing
};

// Encodes UTF-8 text in the given code page; nothing when a character has no encoding there.
std::optional<std::string> encodeFromUtf8(std::string_view text, const CodePageFacts& codePage);

// The iconv name of a code page, or nothing when iconv here has no converter for it.
std::optional<std::string> iconvName(CodePageNumber codePage);

// True when iconv here converts between the named encoding and UTF-8 ("CP866", "big5").
bool isKnownEncoding(const std::string& name);

// The code page named by a .cpg file's text ("1252", "UTF-8", "ANSI 1251"); unknown if none.
CodePageNumber codePageFromCpgText(std::string_view text);
