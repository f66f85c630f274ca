#include "CodePage.h"

#include <uchardet.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "AsciiCase.h"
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

iconv_t openDecoder(CodePageNumber codePage) {
    const auto name = candidateName(codePage);
    return name ? iconv_open("UTF-8", name->c_str()) : NoConverter;
}

bool isAscii(std::string_view bytes) {
    return std::ranges::all_of(bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What uchardet makes of all the names together, one per line; empty when it has no answer.
std::string detectCharset(std::span<const std::string_view> names) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector)
        return {};
    for (const std::string_view name : names) {
        if (uchardet_handle_data(detector.get(), name.data(), name.size()) != 0)
            return {};
        uchardet_handle_data(detector.get(), "\n", 1);
    }
    uchardet_data_end(detector.get());
    const char* charset = uchardet_get_charset(detector.get());
    return charset ? std::string(charset) : std::string();
}

// A byte that Windows-1252 reads as a Latin letter with a mark (À to ÿ, Š, Œ, Ž, Ÿ ...).
bool isWesternAccentedLetter(unsigned char byte) {
    switch (byte) {
        case 0x8A:
        case 0x8C:
        case 0x8E:
        case 0x9A:
        case 0x9C:
        case 0x9E:
        case 0x9F:
            return true;
        default:
            return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7;
    }
}

// Short Western names fool the detector ("Marié" comes back as Mac Central European), so
// names that read as Western words in Windows-1252 stay there: each name with bytes above
// ASCII holds only accented letters there, and fewer of them than plain ASCII letters.
bool readsAsWesternText(std::span<const std::string_view> names) {
    return std::ranges::all_of(names, [](std::string_view name) {
        std::size_t plain = 0;
        std::size_t accented = 0;
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                plain += (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
            } else if (isWesternAccentedLetter(byte)) {
                ++accented;
            } else {
                return false;
            }
        }
        return accented == 0 || accented < plain;
    });
}

// Western answers gain nothing over the Windows-1252 fallback, which also reads them right.
bool isWestern(const std::string& charset) {
    const std::string lower = lowerAscii(charset);
    return lower.empty() || lower == "ascii" || lower == "iso-8859-1" || lower == "iso-8859-15" ||
           lower == "windows-1252" || lower == "utf-8";
}

bool decodesCleanly(const std::string& charset, std::span<const std::string_view> names) {
    const iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == NoConverter)
        return false;
    const bool clean = std::ranges::all_of(names, [&](std::string_view name) {
        const auto text = convert(converter, name, false);
        return text && isCleanText(*text);
    });
    iconv_close(converter);
    return clean;
}

// Code pages whose converter the C library carries (glibc has every one of them), so that
// names that are all ASCII, which read the same in each, need no converter loaded to know it.
// clang-format off
constexpr std::array<CodePageNumber, 34> CarriedCodePages = {
    437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869, 874,
    932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
    10000, 10007, 10029, Utf8CodePage};
// clang-format on

// An --encoding name as iconv reads it: the part before any "//" suffix, without the bytes
// iconv passes over (it compares only letters, digits and "_-.,:"), so that no control or
// invalid byte of the option reaches a message or a report.
std::string plainEncodingName(std::string_view option) {
    option = option.substr(0, option.find('/'));
    std::string name;
    for (const char c : option) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') ||
                          std::string_view("_-.,:").find(c) != std::string_view::npos;
        if (kept)
            name += c;
    }
    return name;
}

void closeConverter(iconv_t converter) {
    if (converter != NoConverter)
        iconv_close(converter);
}

}  // namespace

std::optional<std::string> iconvName(CodePageNumber codePage) {
    // Asked for nearly every table, and iconv's converters do not change while the program
    // runs: each code page is tried once.
    static std::mutex mutex;
    static std::map<CodePageNumber, std::optional<std::string>> known;
    const std::scoped_lock lock(mutex);
    const auto [entry, added] = known.try_emplace(codePage);
    if (added) {
        const iconv_t probe = openDecoder(codePage);
        if (probe != NoConverter) {
            iconv_close(probe);
            entry->second = candidateName(codePage);
        }
    }
    return entry->second;
}

bool isKnownEncoding(const std::string& name) {
    if (name.empty())
        return false;
    const iconv_t probe = iconv_open("UTF-8", name.c_str());
    if (probe == NoConverter)
        return false;
    iconv_close(probe);
    return true;
}

CodePageFacts chooseCodePage(const std::string& option, std::span<const CodePageMark> marks,
                             std::span<const std::string_view> names) {
    if (!option.empty()) {
        std::string plain = plainEncodingName(option);
        if (plain.empty())
            plain = option;
        return {std::move(plain), CodePageSource::Option};
    }
    const bool allAscii = std::ranges::all_of(names, isAscii);
    for (const CodePageMark& mark : marks) {
        if (allAscii &&
            std::ranges::find(CarriedCodePages, mark.codePage) != CarriedCodePages.end())
            return {*candidateName(mark.codePage), mark.source};
        if (auto name = iconvName(mark.codePage))
            return {std::move(*name), mark.source};
    }
    if (!allAscii && std::ranges::all_of(names, isValidUtf8))
        return {"UTF-8", CodePageSource::Utf8};
    if (!allAscii && !readsAsWesternText(names)) {
        const std::string charset = detectCharset(names);
        if (!isWestern(charset) && decodesCleanly(charset, names))
            return {charset, CodePageSource::Detected};
    }
    return {"CP1252", CodePageSource::Fallback};
}

NameDecoder::NameDecoder(const CodePageFacts& codePage)
    : m_codePage(codePage.source == CodePageSource::Fallback ? std::string() : codePage.name),
      m_asciiAsIs(codePage.source != CodePageSource::Option),
      m_converter(NoConverter),
      m_fallback(NoConverter) {}

NameDecoder::~NameDecoder() {
    closeConverter(m_converter);
    closeConverter(m_fallback);
}

// Without a usable code page the Windows-1252 converter is opened once for the whole table.
void NameDecoder::openConverters() const {
    m_opened = true;
    if (!m_codePage.empty())
        m_converter = iconv_open("UTF-8", m_codePage.c_str());
    if (m_converter == NoConverter)
        m_fallback = openDecoder(1252);
}

std::string NameDecoder::toUtf8(std::string_view bytes, bool* clean) const {
    // Plain ASCII reads the same in every code page a table can name.
    if (m_asciiAsIs && isAscii(bytes)) {
        std::string readable = readableText(bytes);
        if (clean && readable != bytes)
            *clean = false;
        return readable;
    }
    if (!m_opened)
        openConverters();
    std::string text;
    if (m_converter != NoConverter)
        text = *convert(m_converter, bytes, true);
    else if (isValidUtf8(bytes) || m_fallback == NoConverter)
        text = std::string(bytes);
    else
        text = *convert(m_fallback, bytes, true);
    if (clean && (!isCleanText(text) || text.find(ReplacementCharacter) != std::string::npos))
        *clean = false;
    return readableText(text);
}

std::optional<std::string> encodeFromUtf8(std::string_view text, const CodePageFacts& codePage) {
    if (codePage.source == CodePageSource::Fallback || codePage.name.empty())
        return std::string(text);
    const iconv_t converter = iconv_open(codePage.name.c_str(), "UTF-8");
    if (converter == NoConverter)
        return std::string(text);
    auto encoded = convert(converter, text, false);
    iconv_close(converter);
    return encoded;
}

CodePageNumber codePageFromCpgText(std::string_view text) {
    // Byte order mark, surrounding blanks and line ends are not part of the name.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
    };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

    const std::string name = lowerAscii(text);
    if (name == "utf-8" || name == "utf8")
        return Utf8CodePage;
    // "1252", "ANSI 1251", "CP866", "Windows-1250", "OEM 437"
    std::string_view digits(name);
    for (const std::string_view prefix : {"ansi", "windows", "cp", "oem", "ibm"}) {
        if (digits.starts_with(prefix)) {
            digits.remove_prefix(prefix.size());
            if (!digits.empty() &&
                (digits.front() == ' ' || digits.front() == '-' || digits.front() == '_'))
                digits.remove_prefix(1);
            break;
        }
    }
    CodePageNumber codePage = UnknownCodePage;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), codePage);
    if (error != std::errc() || end != digits.data() + digits.size() || codePage <= 0)
        return UnknownCodePage;
    return codePage;
}
