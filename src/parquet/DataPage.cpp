/*
 * Builds a page in one pass: the body is compressed if a compressor is given, a Thrift header is
 * written with both body sizes, and header and stored body are appended to out. Data and
 * dictionary pages share appendPage and differ in the callback that writes the type's own header
 * struct. The sizes returned include the header, while those inside the header leave it out.
 */
#include "DataPage.h"

#include <limits>

#include "ParquetError.h"
#include "ThriftCompactWriter.h"
#include "ZstdCompressor.h"

namespace {

namespace PageField {
constexpr std::int16_t Type = 1, UncompressedSize = 2, CompressedSize = 3, DataHeader = 5,
                       DictionaryHeader = 7;
}
namespace DataPageField {
constexpr std::int16_t ValueCount = 1, Encoding = 2, DefinitionEncoding = 3, RepetitionEncoding = 4;
}
namespace DictionaryPageField {
constexpr std::int16_t EntryCount = 1, Encoding = 2;
}

// 2147483647 bytes still pass; one more throws here instead of turning negative in the cast.
std::int32_t pageSize(std::size_t bytes) {
    // Page sizes are 32-bit in the header; the writer cuts pages long before.
    if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw ParquetError("a page of " + std::to_string(bytes) + " bytes is too large to write");
    }
    return static_cast<std::int32_t>(bytes);
}

template <typename WriteTypeHeader>
PageSizes appendPage(std::string& out, std::string_view body, PageType type,
                     ZstdCompressor* compressor, WriteTypeHeader writeTypeHeader) {
    // A null compressor stores the body as it is, so both sizes in the header come out equal.
    const std::string_view stored = compressor != nullptr ? compressor->compress(body) : body;
    ThriftCompactWriter header;
    header.beginStruct();
    header.fieldI32(PageField::Type, static_cast<std::int32_t>(type));
    header.fieldI32(PageField::UncompressedSize, pageSize(body.size()));
    header.fieldI32(PageField::CompressedSize, pageSize(stored.size()));
    // The callback runs at this point to keep the field ids rising: its struct is field 5 or 7,
    // after the sizes at 2 and 3.
    writeTypeHeader(header);
    header.endStruct();
    // Both sizes have passed pageSize by now, so a page refused as too large leaves out untouched.
    out += header.bytes();
    out += stored;
    const auto headerSize = static_cast<std::int64_t>(header.bytes().size());
    // A 20-byte header with a 1000-byte body stored in 300 bytes gives 1020 and 320.
    return {headerSize + static_cast<std::int64_t>(body.size()),
            headerSize + static_cast<std::int64_t>(stored.size())};
}

}  // namespace

PageSizes appendDataPage(std::string& out, std::string_view body, std::int32_t valueCount,
                         Encoding valueEncoding, ZstdCompressor* compressor) {
    return appendPage(out, body, PageType::DataPage, compressor, [&](ThriftCompactWriter& header) {
        header.fieldStruct(PageField::DataHeader);
        header.fieldI32(DataPageField::ValueCount, valueCount);
        header.fieldI32(DataPageField::Encoding, static_cast<std::int32_t>(valueEncoding));
        header.fieldI32(DataPageField::DefinitionEncoding,
                        static_cast<std::int32_t>(Encoding::Rle));
        // The format requires this field even for flat columns, whose pages hold no repetition
        // levels.
        header.fieldI32(DataPageField::RepetitionEncoding,
                        static_cast<std::int32_t>(Encoding::Rle));
        header.endStruct();
    });
}

PageSizes appendDictionaryPage(std::string& out, std::string_view body, std::int32_t entryCount,
                               ZstdCompressor* compressor) {
    return appendPage(out, body, PageType::DictionaryPage, compressor,
                      [&](ThriftCompactWriter& header) {
                          header.fieldStruct(PageField::DictionaryHeader);
                          header.fieldI32(DictionaryPageField::EntryCount, entryCount);
                          header.fieldI32(DictionaryPageField::Encoding,
                                          static_cast<std::int32_t>(Encoding::Plain));
                          header.endStruct();
                      });
}
