/*
 * Quotes identifiers, reverses that quoting, and hands out names that stay unique within a byte
 * limit. claim() tries the cut name through take(), which records it in lower case, then numbered
 * variants until take() accepts one.
 */
#include "SqlNames.h"

#include "AsciiCase.h"

std::string quotedIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::string unquotedIdentifier(std::string_view identifier) {
    if (identifier.size() >= 2 && identifier.front() == '"' && identifier.back() == '"')
        identifier = identifier.substr(1, identifier.size() - 2);
    std::string name;
    // Each doubled quote gives one: a""b becomes a"b.
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        name += identifier[i];
        if (identifier[i] == '"' && i + 1 < identifier.size() && identifier[i + 1] == '"')
            ++i;
    }
    return name;
}

std::string_view cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    // text[end] is the first byte left out; the size check above keeps it in range. With "aé"
    // (three bytes) and maxBytes 2, end steps back to 1.
    std::size_t end = maxBytes;
    // Back over continuation bytes (10xxxxxx) to the start of the character that did not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool SqlNameSpace::fits(std::string_view name) const {
    return m_maxBytes == 0 || name.size() <= m_maxBytes;
}

bool SqlNameSpace::take(std::string_view name) {
    // The size test comes first, so a name that is too long is never recorded.
    return fits(name) && m_taken.insert(lowerAscii(name)).second;
}

std::string SqlNameSpace::claim(std::string_view name) {
    const std::string_view whole = m_maxBytes == 0 ? name : cutUtf8(name, m_maxBytes);
    if (take(whole))
        return std::string(whole);
    // Starts at 0, so the first suffix is _1; the counter is kept between calls.
    unsigned& suffix = m_nextSuffix[lowerAscii(name)];
    for (;;) {
        const std::string tail = "_" + std::to_string(++suffix);
        // The tail's bytes come off the limit: 63 with "_1" leaves 61 for the name.
        const std::string_view base =
            m_maxBytes == 0
                ? name
                : cutUtf8(name, m_maxBytes > tail.size() ? m_maxBytes - tail.size() : 0);
        std::string candidate = std::string(base) + tail;
        if (take(candidate))
            return candidate;
    }
}
