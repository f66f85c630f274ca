// The numbers the Parquet format gives its types, encodings and pages (parquet.thrift).
#pragma once

#include <cstdint>

enum class PhysicalType : std::int32_t {
    Boolean = 0,
    Int32 = 1,
    Int64 = 2,
    Double = 5,
    ByteArray = 6,
    FixedLenByteArray = 7,
};

enum class Repetition : std::int32_t { Required = 0, Optional = 1 };

enum class ConvertedType : std::int32_t {
    Utf8 = 0,
    Decimal = 5,
    Date = 6,
    Int16 = 16,
    Int32 = 17,
    Int64 = 18,
};

enum class Encoding : std::int32_t {
    Plain = 0,
    Rle = 3,
    RleDictionary = 8,
};

enum class CompressionCodec : std::int32_t { Uncompressed = 0, Zstd = 6 };

enum class PageType : std::int32_t { DataPage = 0, DictionaryPage = 2 };

// 128-bit integers carry the unscaled value of a decimal of up to 38 digits.
__extension__ using Int128 = __int128;
