#include "ReadableText.h"

#include <algorithm>
#include <cstdint>

namespace {

// Length of the valid UTF-8 sequence starting at bytes[at], or 0 when none starts there.
// Rejects overlong forms, surrogates and code points past U+10FFFF.
std::size_t sequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    const auto continuation = [&](std::size_t i) {
        return at + i < bytes.size() && (byte(i) & 0xC0) == 0x80;
    };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// C0, DEL and the C1 controls (U+0080 to U+009F, two bytes in UTF-8): a terminal may act on
// any of them, the 8-bit CSI U+009B among them. Also what starts a new line in a text area
// (U+2028, U+2029, and U+FDD0 and U+FDD1, which Qt's text documents use as frame marks; with
// them the rest of the noncharacters U+FDD0-U+FDEF). The caller has checked that a whole
// sequence starts at `at`.
bool isControl(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x20 || lead == 0x7F)
        return true;
    if (lead == 0xC2)
        return byte(1) < 0xA0;
    if (lead == 0xE2)
        return byte(1) == 0x80 && (byte(2) == 0xA8 || byte(2) == 0xA9);
    return lead == 0xEF && byte(1) == 0xB7 && byte(2) >= 0x90 && byte(2) <= 0xAF;
}

// The invisible marks that reorder text shown right to left (U+061C, U+200E-U+200F,
// U+202A-U+202E, U+2066-U+2069): with them a name can show as another, "report\u202Eftp.dbf"
// as "reportpbd.ftp" say. They belong to names in Hebrew and Arabic code pages all the same.
bool isReorderingMark(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    const std::uint8_t lead = byte(0);
    if (lead == 0xD8)
        return byte(1) == 0x9C;
    if (lead == 0xE2 && byte(1) == 0x80)
        return byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE);
    return lead == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
}

}  // namespace

bool isCleanText(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0 || isControl(bytes, at))
            return false;
        at += length;
    }
    return true;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string readableText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t kept = 0;  // start of the bytes taken as they are, appended in one piece
    // Printable ASCII, which nearly every name and path is throughout, needs no closer look.
    const auto isPlain = [](char c) { return c >= ' ' && c <= '~'; };
    const std::size_t plain =
        static_cast<std::size_t>(std::ranges::find_if_not(bytes, isPlain) - bytes.begin());
    for (std::size_t at = plain; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0 || isControl(bytes, at) || isReorderingMark(bytes, at)) {
            text += bytes.substr(kept, at - kept);
            text += ReplacementCharacter;
            at += length == 0 ? 1 : length;
            kept = at;
        } else {
            at += length;
        }
    }
    text += bytes.substr(kept);
    return text;
}

std::string readableLines(std::string_view text) {
    std::string lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines += readableText(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return lines;
        lines += '\n';
        start = end + 1;
    }
}
