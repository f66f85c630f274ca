#include "RowDecoding.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "AsciiCase.h"
#include "ByteWords.h"
#include "RowReader.h"

namespace {

// What iconv_open gives for a conversion it cannot make.
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

// The high bit of each of eight bytes that is not ASCII or is NUL. (A byte with its high bit
// set, less one, keeps that bit unless the byte was 0 or 0x80; no borrow crosses bytes.)
std::uint64_t unplainBytes(std::uint64_t word) {
    return (word & HighBitOfEachByte) |
           (~(word | ((word | HighBitOfEachByte) - OneInEachByte)) & HighBitOfEachByte);
}

bool plainWord(std::uint64_t word) {
    return unplainBytes(word) == 0;
}

// Whether every byte of text is ASCII and not NUL: eight bytes at a time, the last eight
// overlapping the ones before where the length is no multiple of eight.
bool plainAscii(Bytes text) {
    if (text.size() < 8)
        return std::ranges::all_of(text, [](std::uint8_t byte) { return byte - 1U < 0x7FU; });
    std::uint64_t word = 0;
    for (std::size_t at = 0; at + 8 < text.size(); at += 8) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if (!plainWord(word))
            return false;
    }
    std::memcpy(&word, text.data() + text.size() - 8, sizeof word);
    return plainWord(word);
}

}  // namespace

Bytes trimmedText(Bytes value) {
    // Text is padded with many blanks: eight at a time first.
    constexpr std::uint64_t Blanks = 0x2020202020202020;
    std::size_t length = value.size();
    while (length >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, value.data() + length - 8, sizeof word);
        if (word != Blanks && word != 0)
            break;
        length -= 8;
    }
    while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == 0)) --length;
    return value.first(length);
}

Bytes trimmedNuls(Bytes value) {
    std::size_t length = value.size();
    while (length > 0 && value[length - 1] == 0) --length;
    return value.first(length);
}

std::string_view decimalAsStored(Bytes value) {
    std::size_t at = 0;
    while (at < value.size() && value[at] == ' ') ++at;
    std::size_t end = value.size();
    while (end > at && (value[end - 1] == ' ' || value[end - 1] == 0)) --end;
    const std::size_t start = at;
    if (at < end && value[at] == '-')
        ++at;
    const std::size_t whole = at;
    while (at < end && value[at] >= '0' && value[at] <= '9') ++at;
    const std::size_t wholeDigits = at - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && value[whole] == '0'))
        return {};
    if (at < end && value[at] == '.') {
        const std::size_t fraction = ++at;
        while (at < end && value[at] >= '0' && value[at] <= '9') ++at;
        if (at == fraction)
            return {};
    }
    if (at != end)
        return {};
    return {reinterpret_cast<const char*>(value.data()) + start, end - start};
}

std::size_t plainDecimal(std::string_view value, char* out) {
    std::size_t at = 0;
    while (at < value.size() && (value[at] == ' ' || value[at] == 0)) ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+'))
        negative = value[at++] == '-';
    // The digits without the point, and where the point falls among them.
    char digits[MaxDecimalText];
    std::size_t count = 0;
    long point = -1;
    for (; at < value.size(); ++at) {
        const char c = value[at];
        if (c >= '0' && c <= '9') {
            if (count == sizeof digits)
                return 0;
            digits[count++] = c;
        } else if (c == '.' && point < 0) {
            point = static_cast<long>(count);
        } else {
            break;
        }
    }
    if (point < 0)
        point = static_cast<long>(count);
    if (at < value.size() && (value[at] == 'e' || value[at] == 'E')) {
        ++at;
        bool down = false;
        if (at < value.size() && (value[at] == '-' || value[at] == '+'))
            down = value[at++] == '-';
        long exponent = 0;
        for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
            exponent = exponent * 10 + (value[at] - '0');
            if (exponent > static_cast<long>(MaxDecimalText))
                return 0;
        }
        point += down ? -exponent : exponent;
    }
    // Leading zeros of the whole part say nothing; zeros past the point are kept as stored.
    std::size_t first = 0;
    while (first < count && static_cast<long>(first) < point && digits[first] == '0') ++first;
    const std::size_t last = count;
    const long wholeDigits = point - static_cast<long>(first);
    const long fractionDigits = static_cast<long>(last) - point;
    const long length = 1 + std::max(wholeDigits, 1L) +
                        (fractionDigits > 0 ? 1 + fractionDigits : 0) +
                        (fractionDigits > 0 ? std::max(-wholeDigits, 0L) : 0);
    if (length > static_cast<long>(MaxDecimalText))
        return 0;
    auto digitAt = [&](long place) {  // place counted from the front of digits
        return place >= static_cast<long>(first) && place < static_cast<long>(last) ? digits[place]
                                                                                    : '0';
    };
    std::size_t written = 0;
    const bool zero = std::all_of(digits + first, digits + last, [](char c) { return c == '0'; });
    if (negative && !zero)
        out[written++] = '-';
    // A zero moved up by its exponent ("0e5") keeps no digit to write but the one zero.
    if (wholeDigits <= 0 || first == last)
        out[written++] = '0';
    else
        for (long place = static_cast<long>(first); place < point; ++place)
            out[written++] = digitAt(place);
    if (fractionDigits > 0) {
        out[written++] = '.';
        for (long place = point; place < static_cast<long>(last); ++place)
            out[written++] = digitAt(place);
    }
    return written;
}

TextConverter::TextConverter(const std::string& codePage) {
    const std::string upper = upperAscii(codePage);
    m_utf8 = upper == "UTF-8" || upper == "UTF8";
    m_converter = m_utf8 || codePage.empty() ? NoConverter : iconv_open("UTF-8", codePage.c_str());
    if (!m_utf8 && m_converter == NoConverter)
        m_converter = iconv_open("UTF-8", "CP1252");
    if (m_converter != NoConverter)
        makeTable();
}

void TextConverter::makeTable() {
    // ASCII must come out as itself, and every high byte on its own as one character or as
    // none: a byte that starts a longer sequence means a multi-byte code page.
    for (unsigned byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char out[8];
        char* inAt = &in;
        char* outAt = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
        const std::size_t done = iconv(m_converter, &inAt, &inLeft, &outAt, &outLeft);
        const auto length = static_cast<std::size_t>(outAt - out);
        if (done == static_cast<std::size_t>(-1) && errno == EINVAL)
            return;  // a lead byte
        if (byte < 0x80) {
            if (done == static_cast<std::size_t>(-1) || length != 1 || out[0] != in)
                return;
            continue;
        }
        if (done == static_cast<std::size_t>(-1) || length > 3 || length == 0)
            continue;  // no character: the table says 0
        std::memcpy(m_high[byte - 0x80].data(), out, length);
        m_highLength[byte - 0x80] = static_cast<std::uint8_t>(length);
    }
    m_singleByte = true;
}

TextConverter::Outcome TextConverter::putThroughTable(RowBatch& batch, std::size_t value,
                                                      Bytes text) {
    char* room = batch.textRoom(value, ValueKind::Text, text.size() * 3);
    char* out = room;
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of ASCII eight bytes at a time, up to the first byte that needs a look.
        if (text.size() - at >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, sizeof word);
            std::memcpy(out, &word, sizeof word);  // room for three bytes a byte
            const std::uint64_t unplain = unplainBytes(word);
            const std::size_t plain = unplain == 0 ? 8 : std::countr_zero(unplain) / 8;
            out += plain;
            at += plain;
            if (plain == 8)
                continue;
        }
        const std::uint8_t byte = text[at++];
        if (byte < 0x80 && byte != 0) {
            *out++ = static_cast<char>(byte);
            continue;
        }
        const std::uint8_t length = byte == 0 ? 0 : m_highLength[byte - 0x80];
        if (length == 0) {
            batch.shortenLast(0);
            batch.values[value].kind = ValueKind::Null;
            // A NUL anywhere in the text is the fault that counts.
            return byte == 0 || std::ranges::find(text.subspan(at), std::uint8_t{0}) != text.end()
                       ? Outcome::Nul
                       : Outcome::Invalid;
        }
        std::memcpy(out, m_high[byte - 0x80].data(), 3);
        out += length;
    }
    batch.shortenLast(static_cast<std::size_t>(out - room));
    return Outcome::Done;
}

TextConverter::~TextConverter() {
    if (m_converter != NoConverter)
        iconv_close(m_converter);
}

namespace {

bool validUtf8(Bytes text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::uint8_t lead = text[at];
        std::size_t more = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - at <= more)
            return false;
        for (std::size_t i = 1; i <= more; ++i) {
            if ((text[at + i] & 0xC0) != 0x80)
                return false;
            point = point << 6 | (text[at + i] & 0x3F);
        }
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (point < least[more] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        at += more + 1;
    }
    return true;
}

}  // namespace

TextConverter::Outcome TextConverter::put(RowBatch& batch, std::size_t value, Bytes text) {
    const bool plain = plainAscii(text);  // most text: ASCII without NUL, seen in one look
    if (!plain && m_singleByte)
        return putThroughTable(batch, value, text);  // which finds a NUL on its way
    if (!plain && std::ranges::find(text, std::uint8_t{0}) != text.end())
        return Outcome::Nul;
    const bool ascii =
        plain || std::ranges::all_of(text, [](std::uint8_t byte) { return byte < 0x80; });
    if (ascii || m_utf8) {
        if (!ascii && !validUtf8(text))
            return Outcome::Invalid;
        FieldValue& field = batch.values[value];
        field.kind = ValueKind::Text;
        field.text = std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
        return Outcome::Done;
    }
    if (m_converter == NoConverter)
        return Outcome::Invalid;
    // A byte becomes at most four bytes of UTF-8.
    char* room = batch.textRoom(value, ValueKind::Text, text.size() * 4);
    iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inLeft = text.size();
    char* out = room;
    std::size_t outLeft = text.size() * 4;
    if (iconv(m_converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(m_converter, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        batch.shortenLast(0);
        batch.values[value].kind = ValueKind::Null;
        return Outcome::Invalid;
    }
    batch.shortenLast(static_cast<std::size_t>(out - room));
    return Outcome::Done;
}

void TextConverter::putOrLose(RowBatch& batch, std::size_t value, std::size_t row,
                              std::string_view column, Bytes text, Bytes shown) {
    switch (put(batch, value, text)) {
        case Outcome::Done:
            break;
        case Outcome::Nul:
            batch.problems.add(RowCode::NulInText, batch.records[row], column, shown,
                               "the text holds a NUL byte");
            break;
        case Outcome::Invalid:
            batch.problems.add(RowCode::BadText, batch.records[row], column, shown,
                               "the text holds bytes that are no character of the table's "
                               "code page");
            break;
    }
}
