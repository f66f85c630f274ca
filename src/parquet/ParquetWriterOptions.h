// The writer's limits: how large row groups, pages and dictionaries grow before they are cut.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class ZstdCompressor;

struct ParquetWriterOptions {
    // A row group is cut once its columns hold this many bytes before compression, so memory
    // stays flat however long the table; engines read row groups of this order well.
    std::size_t rowGroupBytes = std::size_t{64} << 20;
    // Pages of about this many bytes before compression: the unit a reader decompresses.
    std::size_t pageBytes = std::size_t{1} << 20;
    // A column chunk stops using its dictionary once the dictionary holds this many bytes; the
    // rest of the chunk is written PLAIN.
    std::size_t dictionaryBytes = std::size_t{1} << 20;
    bool dictionary = true;
    // The page index (each page's place, first row, bounds and nulls) before the footer.
    bool pageIndex = true;
    // zstd level; 0 writes pages uncompressed.
    int zstdLevel = 3;
    // A compressor to share between the files one after another (of the level above); a fresh
    // one for every small file cost more than compressing it. Empty: the writer makes its own.
    std::shared_ptr<ZstdCompressor> compressor;
    std::string createdBy = "tabulix";
};
