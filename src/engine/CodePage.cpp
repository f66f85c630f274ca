#include "CodePage.h"

#include <cerrno>
#include <vector>

#include "ReadableText.h"

namespace {

// iconv_open reports failure with this value.
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

// Runs one iconv conversion. Undecodable input bytes are replaced (decoding) or make it fail.
std::optional<std::string> convert(iconv_t converter, std::string_view input, bool replaceInvalid) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string output;
    std::vector<char> buffer(input.size() * 4 + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        output.append(buffer.data(), out);
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        if (!replaceInvalid)
            return std::nullopt;
        output += Replacement;
        ++in;  // EILSEQ or a truncated sequence: skip one byte and go on
        --inLeft;
    }
    return output;
}

iconv_t openConverter(const char* to, CodePageNumber codePage, bool toCodePage) {
    const auto name = iconvName(codePage);
    if (!name)
        return NoConverter;
    return toCodePage ? iconv_open(name->c_str(), to) : iconv_open(to, name->c_str());
}

}  // namespace

std::optional<std::string> iconvName(CodePageNumber codePage) {
    std::string name;
    switch (codePage) {
    case UnknownCodePage: return std::nullopt;
    case Utf8CodePage: name = "UTF-8"; break;
    case 10000: name = "MACINTOSH"; break;
    case 10006: name = "MACGREEK"; break;
    case 10007: name = "MACCYRILLIC"; break;
    case 10029: name = "MAC-CENTRALEUROPE"; break;
    default: name = "CP" + std::to_string(codePage); break;
    }
    const iconv_t probe = iconv_open("UTF-8", name.c_str());
    if (probe == NoConverter)
        return std::nullopt;
    iconv_close(probe);
    return name;
}

NameDecoder::NameDecoder(CodePageNumber codePage)
    : m_converter(openConverter("UTF-8", codePage, false)) {}

NameDecoder::~NameDecoder() {
    if (m_converter != NoConverter)
        iconv_close(m_converter);
}

std::string NameDecoder::toUtf8(std::string_view bytes) const {
    if (m_converter != NoConverter)
        return readableText(*convert(m_converter, bytes, true));
    if (isValidUtf8(bytes))
        return readableText(std::string(bytes));
    const NameDecoder windows1252(1252);
    return windows1252.toUtf8(bytes);
}

std::optional<std::string> encodeFromUtf8(std::string_view text, CodePageNumber codePage) {
    const iconv_t converter = openConverter("UTF-8", codePage, true);
    if (converter == NoConverter)
        return std::string(text);
    auto encoded = convert(converter, text, false);
    iconv_close(converter);
    return encoded;
}
