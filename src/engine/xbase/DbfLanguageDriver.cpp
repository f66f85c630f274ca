// Language driver ids and names of dBASE/FoxPro tables mapped to code pages.
#include "xbase/DbfLanguageDriver.h"

#include <charconv>

// Pure lookup on one byte, with no state. Many ids share a page, as 0x26 and 0x65 both give 866,
// so the id cannot be recovered from the result.
CodePageNumber codePageOfLanguageDriver(std::uint8_t id) {
    switch (id) {
        // FoxPro code page marks, then the OEM drivers of dBASE that share the byte.
        case 0x01:
        case 0x09:  // Dutch
        case 0x0B:  // Finnish
        case 0x0D:  // French
        case 0x0F:  // German
        case 0x11:  // Italian
        case 0x15:  // Swedish
        case 0x18:  // Spanish
        case 0x19:  // English (UK)
        case 0x1B:  // English (US)
            return 437;
        case 0x02:
        case 0x0A:
        case 0x0E:
        case 0x10:
        case 0x12:
        case 0x14:
        case 0x16:
        case 0x1A:
        case 0x1D:
        case 0x25:
        case 0x37:
            return 850;
        case 0x03:
        case 0x57:  // ANSI
        case 0x58:  // Western European ANSI
        case 0x59:  // Spanish ANSI
            return 1252;
        case 0x04:
            return 10000;
        case 0x08:
        case 0x17:
        case 0x66:
            return 865;
        case 0x13:
        case 0x7B:
            return 932;
        case 0x1C:
            return 863;
        case 0x1F:
        case 0x22:
        case 0x23:
        case 0x40:
        case 0x64:
            return 852;
        case 0x24:
            return 860;
        case 0x26:
        case 0x65:
            return 866;
        case 0x4D:
        case 0x7A:
            return 936;
        case 0x4E:
        case 0x79:
            return 949;
        case 0x4F:
        case 0x78:
            return 950;
        case 0x50:
        case 0x7C:
            return 874;
        case 0x67:
            return 861;
        case 0x68:
            return 895;  // Kamenicky
        case 0x69:
            return 620;  // Mazovia
        case 0x6A:
            return 737;
        case 0x6B:
            return 857;
        case 0x7D:
            return 1255;
        case 0x7E:
            return 1256;
        case 0x96:
            return 10007;
        case 0x97:
            return 10029;
        case 0x98:
            return 10006;
        case 0xC8:
            return 1250;
        case 0xC9:
            return 1251;
        case 0xCA:
            return 1254;
        case 0xCB:
            return 1253;
        // An id gets a page only through a case label of its own; the rest end here, so callers
        // must be ready for an unknown page.
        default:
            return UnknownCodePage;
    }
}

// The match is case-sensitive and starts at the first character. "DB866RU0" loses its "DB", the
// digits give 866 and parsing stops at the R.
CodePageNumber codePageOfDriverName(std::string_view name) {
    constexpr std::string_view Prefix = "DB";
    constexpr std::string_view WindowsAnsi = "WIN";
    if (!name.starts_with(Prefix))
        return UnknownCodePage;
    name.remove_prefix(Prefix.size());
    // Must come before the number is parsed: "WIN" has no digits, so from_chars would fail and the
    // name would end as unknown. What follows "WIN" is ignored.
    if (name.starts_with(WindowsAnsi))
        return 1252;
    CodePageNumber codePage = UnknownCodePage;
    // Works on a pointer range, so the view needs no terminating zero. On failure codePage keeps
    // its starting value.
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), codePage);
    // Refuses names without digits after the prefix, numbers too large for the type, and zero or
    // less.
    if (error != std::errc() || end == name.data() || codePage <= 0)
        return UnknownCodePage;
    // The number is not compared with the pages listed above, so any positive value that fits is
    // returned.
    return codePage;
}
