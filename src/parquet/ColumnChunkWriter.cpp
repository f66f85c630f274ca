/*
 * Gathers one column's values into page buffers, encodes each full page into memory, and writes
 * the whole chunk when the row group ends. A value goes into the page's statistics, then into a
 * level plus dictionary indices, PLAIN bytes or packed booleans, and last through endValue(),
 * which may flush the page. Finished pages wait in m_pages because the dictionary page must
 * precede them and can still grow until the last value. finish() flushes the remainder, writes
 * everything and resets the state for another row group.
 */
#include "ColumnChunkWriter.h"

#include <bit>
#include <cstring>

#include "OutputSink.h"
#include "RleBitPackedEncoder.h"

namespace {

// Definition levels of a flat column: 0 for a null, 1 for a value.
constexpr int DefinitionLevelBits = 1;
// Values in a page at most: bounds the levels and indices held while it fills.
constexpr std::int32_t MaxPageValues = 64 * 1024;

std::span<const std::uint32_t> asSpan(const std::vector<std::uint32_t>& values) {
    return {values.data(), values.size()};
}

// A fixed-width value's PLAIN bytes, viewed in place.
template <typename Number>
std::string_view littleEndianBytes(const Number& value) {
    // The value's memory is used as its encoding, which holds only where the machine's byte order
    // is the format's.
    static_assert(std::endian::native == std::endian::little, "the format is little-endian");
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

}  // namespace

// The column and options are kept by reference, so both must outlive the writer. Booleans bypass
// the dictionary and are packed instead.
ColumnChunkWriter::ColumnChunkWriter(const ParquetColumn& column,
                                     const ParquetWriterOptions& options,
                                     ZstdCompressor* compressor)
    : m_column(column),
      m_options(options),
      m_compressor(compressor),
      m_type(column.physicalType()),
      m_useDictionary(options.dictionary && m_type != PhysicalType::Boolean),
      m_dictionary(m_type),
      m_statistics(column),
      m_pageStatistics(column) {}

// A null leaves only a level and the counts, with no entry among the indices or PLAIN bytes. The
// column must be optional, since a required one writes no levels.
void ColumnChunkWriter::appendNull() {
    m_pageStatistics.addNull();
    m_definitionLevels.push_back(0);
    ++m_pageValues;
    ++m_values;
    endValue();
}

// Comes last in every append, once the value is in its buffer and counted, because a flush empties
// the page. At 65536 values the indices alone hold 256 KiB, at four bytes each.
void ColumnChunkWriter::endValue() {
    // Encoded, a page of indices or booleans is far smaller than the levels and indices held
    // for it, so pages are cut by count as well as by size.
    const std::size_t pageBytes =
        m_plain.size() + m_booleans.bytes().size() + m_indices.size() * sizeof(std::uint32_t);
    if (m_pageValues >= MaxPageValues || pageBytes >= m_options.pageBytes) {
        flushPage();
    }
}

void ColumnChunkWriter::appendDefined() {
    if (!m_column.required) {
        m_definitionLevels.push_back(1);
    }
    ++m_pageValues;
    ++m_values;
}

void ColumnChunkWriter::appendBoolean(bool value) {
    appendDefined();
    m_pageStatistics.addBoolean(value);
    m_booleans.append(value);
    endValue();
}

void ColumnChunkWriter::appendInt32(std::int32_t value) {
    m_pageStatistics.addInt32(value);
    appendEncoded(littleEndianBytes(value));
}

void ColumnChunkWriter::appendInt64(std::int64_t value) {
    m_pageStatistics.addInt64(value);
    appendEncoded(littleEndianBytes(value));
}

void ColumnChunkWriter::appendDouble(double value) {
    m_pageStatistics.addDouble(value);
    appendEncoded(littleEndianBytes(value));
}

void ColumnChunkWriter::appendBytes(std::string_view value) {
    m_pageStatistics.addBytes(value);
    appendEncoded(value);
}

void ColumnChunkWriter::appendEncoded(std::string_view plainBytes) {
    appendDefined();
    if (m_useDictionary) {
        // The index goes in before the size test, so the value that overflows the dictionary is
        // still written as an index and its entry stays.
        m_indices.push_back(m_dictionary.indexOf(plainBytes));
        if (m_dictionary.plainBytes().size() > m_options.dictionaryBytes) {
            // Too many distinct values for a dictionary to pay: this page keeps its indices,
            // the rest of the chunk goes PLAIN.
            flushPage();
            // Cleared only after the flush, which reads this flag to choose the page's encoding.
            // The endValue() below then finds an empty page.
            m_useDictionary = false;
        }
    } else if (m_type == PhysicalType::ByteArray) {
        appendPlainByteArray(m_plain, plainBytes);
    } else {
        m_plain += plainBytes;
    }
    endValue();
}

// Encodes the buffered page onto m_pages, records its index entry and empties the page's buffers.
// An empty page is skipped, so finish() can call this unconditionally.
void ColumnChunkWriter::flushPage() {
    if (m_pageValues == 0) {
        return;
    }
    m_pageBody.clear();
    if (!m_column.required) {
        // Version 1 pages give the levels' length first.
        appendPlain(m_pageBody, std::uint32_t{0});
        const std::size_t start = m_pageBody.size();
        appendRleBitPacked(m_pageBody, asSpan(m_definitionLevels), DefinitionLevelBits);
        // The length excludes its own four bytes, which were reserved as zero and are filled in
        // now that the encoded size is known.
        const auto length = static_cast<std::uint32_t>(m_pageBody.size() - start);
        std::memcpy(m_pageBody.data(), &length, sizeof length);
    }
    Encoding encoding = Encoding::Plain;
    if (m_useDictionary) {
        encoding = Encoding::RleDictionary;
        // The width must fit the largest index in the chunk's dictionary so far: with 5 entries
        // that is 4, which takes 3 bits. Each page stores its own width in one byte, so later
        // pages can use a wider one. A page of nulls alone may meet an empty dictionary, hence the
        // guard against 0 - 1.
        const int bitWidth = bitWidthFor(m_dictionary.size() > 0 ? m_dictionary.size() - 1 : 0);
        m_pageBody += static_cast<char>(bitWidth);
        appendRleBitPacked(m_pageBody, asSpan(m_indices), bitWidth);
        ++m_dictionaryPages;
    } else {
        m_pageBody += m_type == PhysicalType::Boolean ? m_booleans.bytes() : m_plain;
        ++m_plainPages;
    }
    const std::size_t pageStart = m_pages.size();
    addPageSizes(appendDataPage(m_pages, m_pageBody, m_pageValues, encoding, m_compressor));
    PageIndexEntry entry;
    // Relative to m_pages for now; finish() adds the position where the data pages start in the
    // file.
    entry.offset = static_cast<std::int64_t>(pageStart);
    entry.compressedSize = static_cast<std::int32_t>(m_pages.size() - pageStart);
    // m_values already includes this page: with 1000 values counted and 300 of them here, the
    // first row is 700.
    entry.firstRow = m_values - m_pageValues;  // one value a row: the columns are flat
    entry.valueCount = m_pageValues;
    entry.statistics = m_pageStatistics.values();
    m_pageIndex.push_back(std::move(entry));
    // The chunk's bounds are built from whole pages, so the page's statistics must be absorbed
    // before they are cleared.
    m_statistics.absorb(m_pageStatistics);
    m_pageStatistics.clear();
    m_definitionLevels.clear();
    m_indices.clear();
    m_plain.clear();
    m_booleans.clear();
    m_pageValues = 0;
}

void ColumnChunkWriter::addPageSizes(const PageSizes& sizes) {
    m_uncompressed += sizes.uncompressed;
    m_compressed += sizes.compressed;
}

// An estimate: finished pages count at their uncompressed size, and levels at one bit each rather
// than the four bytes they occupy here.
std::size_t ColumnChunkWriter::bufferedBytes() const {
    return static_cast<std::size_t>(m_uncompressed) + m_plain.size() + m_booleans.bytes().size() +
           m_indices.size() * sizeof(std::uint32_t) + m_definitionLevels.size() / 8 + m_dictionary.plainBytes().size();
}

// fileOffset must be where out stands, as every offset in the metadata is derived from it.
ColumnChunkMetadata ColumnChunkWriter::finish(OutputSink& out, std::int64_t fileOffset) {
    flushPage();
    ColumnChunkMetadata chunk;
    chunk.valueCount = m_values;
    chunk.dataPageOffset = fileOffset;
    if (m_dictionaryPages > 0) {
        // The dictionary page comes first in its chunk.
        chunk.dictionaryPageOffset = fileOffset;
        m_pageBody.clear();
        // The dictionary page counts towards the chunk's sizes too, so this comes before the
        // totals are copied to the metadata.
        addPageSizes(appendDictionaryPage(m_pageBody, m_dictionary.plainBytes(),
                                          static_cast<std::int32_t>(m_dictionary.size()),
                                          m_compressor));
        out.write(m_pageBody);
        chunk.dataPageOffset = fileOffset + static_cast<std::int64_t>(m_pageBody.size());
    }
    out.write(m_pages);
    // With the chunk at 1000 and a dictionary page of 200 bytes, data starts at 1200 and a page at
    // 50 in m_pages ends up at 1250.
    for (PageIndexEntry& page : m_pageIndex) page.offset += chunk.dataPageOffset;
    chunk.pages = std::move(m_pageIndex);
    m_pageIndex.clear();
    chunk.uncompressedBytes = m_uncompressed;
    chunk.compressedBytes = m_compressed;
    chunk.encodings.push_back(Encoding::Plain);
    if (!m_column.required || m_dictionaryPages > 0) {
        chunk.encodings.push_back(Encoding::Rle);
    }
    if (m_dictionaryPages > 0) {
        chunk.encodings.push_back(Encoding::RleDictionary);
        chunk.pageEncodings.push_back({PageType::DictionaryPage, Encoding::Plain, 1});
        chunk.pageEncodings.push_back(
            {PageType::DataPage, Encoding::RleDictionary, m_dictionaryPages});
    }
    if (m_plainPages > 0) {
        chunk.pageEncodings.push_back({PageType::DataPage, Encoding::Plain, m_plainPages});
    }
    chunk.statistics = m_statistics.values();

    // The next row group tries a dictionary again, even if this one fell back to PLAIN.
    m_useDictionary = m_options.dictionary && m_type != PhysicalType::Boolean;
    m_dictionaryPages = m_plainPages = 0;
    m_dictionary.clear();
    m_pages.clear();
    m_statistics.clear();
    m_values = m_uncompressed = m_compressed = 0;
    return chunk;
}
