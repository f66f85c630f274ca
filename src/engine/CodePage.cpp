#include "CodePage.h"

#include <cerrno>
#include <vector>

#include "ReadableText.h"

namespace {

// iconv_open reports failure with this value.
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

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
        output += ReplacementCharacter;
        ++in;  // EILSEQ or a truncated sequence: skip one byte and go on
        --inLeft;
    }
    return output;
}

// The name iconv would know the code page by, whether or not this system's iconv has it.
std::optional<std::string> candidateName(CodePageNumber codePage) {
    switch (codePage) {
        case UnknownCodePage:
            return std::nullopt;
        case Utf8CodePage:
            return "UTF-8";
        case 10000:
            return "MACINTOSH";
        case 10006:
            return "MACGREEK";
        case 10007:
            return "MACCYRILLIC";
        case 10029:
            return "MAC-CENTRALEUROPE";
        default:
            return "CP" + std::to_string(codePage);
    }
}

iconv_t openConverter(const char* to, CodePageNumber codePage, bool toCodePage) {
    const auto name = candidateName(codePage);
    if (!name)
        return NoConverter;
    return toCodePage ? iconv_open(name->c_str(), to) : iconv_open(to, name->c_str());
}

void closeConverter(iconv_t converter) {
    if (converter != NoConverter)
        iconv_close(converter);
}

}  // namespace

std::optional<std::string> iconvName(CodePageNumber codePage) {
    const iconv_t probe = openConverter("UTF-8", codePage, false);
    if (probe == NoConverter)
        return std::nullopt;
    iconv_close(probe);
    return candidateName(codePage);
}

// Without a usable code page the Windows-1252 converter is opened once for the whole table.
NameDecoder::NameDecoder(CodePageNumber codePage)
    : m_converter(openConverter("UTF-8", codePage, false)),
      m_fallback(m_converter == NoConverter ? openConverter("UTF-8", 1252, false) : NoConverter) {}

NameDecoder::~NameDecoder() {
    closeConverter(m_converter);
    closeConverter(m_fallback);
}

std::string NameDecoder::toUtf8(std::string_view bytes) const {
    if (m_converter != NoConverter)
        return readableText(*convert(m_converter, bytes, true));
    if (isValidUtf8(bytes) || m_fallback == NoConverter)
        return readableText(bytes);
    return readableText(*convert(m_fallback, bytes, true));
}

std::optional<std::string> encodeFromUtf8(std::string_view text, CodePageNumber codePage) {
    const iconv_t converter = openConverter("UTF-8", codePage, true);
    if (converter == NoConverter)
        return std::string(text);
    auto encoded = convert(converter, text, false);
    closeConverter(converter);
    return encoded;
}
