/*
 * Writes text into JSON that the caller builds up in one string. appendJsonString does the
 * escaping, and appendPathMembers uses it together with base64, so that a path which is not UTF-8
 * keeps its exact bytes beside the readable form.
 */
#include "JsonString.h"

#include <algorithm>
#include <cstdint>

#include "ReadableText.h"

namespace {

constexpr std::string_view HexDigits = "0123456789abcdef";

void appendEscaped(std::string& out, std::uint32_t codePoint) {
    out += "\\u00";
    out += HexDigits[codePoint >> 4];
    out += HexDigits[codePoint & 0xF];
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    // The second call gets the readable form, so it goes no deeper as long as readableText returns
    // valid UTF-8.
    if (!isValidUtf8(text)) {
        appendJsonString(out, readableText(text));
        return;
    }
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        // At the last byte, next is 0, which fails the range test below.
        const auto next = at + 1 < text.size() ? static_cast<std::uint8_t>(text[at + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            appendEscaped(out, byte);
        } else if (byte == 0xC2 && next >= 0x80 && next < 0xA0) {  // U+0080 to U+009F
            appendEscaped(out, next);
            ++at;
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

std::string base64(std::string_view bytes) {
    constexpr std::string_view Alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t taken = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < taken ? static_cast<std::uint8_t>(bytes[at + i]) : 0U);
        // A group of n bytes gives n + 1 characters, and "=" fills the rest: the single byte 0x4D
        // gives "TQ==".
        for (std::size_t i = 0; i < 4; ++i)
            text += i <= taken ? Alphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
    return text;
}

// The key is written without escaping, so it must hold nothing that JSON would need escaped.
void appendPathMembers(std::string& out, std::string_view key, const std::string& path) {
    out += '"';
    out += key;
    out += "\":";
    appendJsonString(out, path);
    out += ",\"";
    out += key;
    out += "Bytes\":";
    if (isValidUtf8(path)) {
        out += "null";
    } else {
        appendJsonString(out, base64(path));
    }
}
