/*
 * Compresses each input into one growing buffer with a reused zstd context, returning a view of
 * that buffer instead of a copy.
 */
#include "ZstdCompressor.h"

#include <zstd.h>

#include "ParquetError.h"

ZstdCompressor::ZstdCompressor(int level) : m_context(ZSTD_createCCtx()), m_level(level) {
    if (m_context == nullptr) {
        throw ParquetError("out of memory for the zstd compressor");
    }
}

ZstdCompressor::~ZstdCompressor() {
    ZSTD_freeCCtx(m_context);
}

std::string_view ZstdCompressor::compress(std::string_view input) {
    const std::size_t bound = ZSTD_compressBound(input.size());
    // Grows but never shrinks, so after the largest input no call allocates here; the buffer's
    // size is therefore not the result's length, which is written.
    if (m_output.size() < bound) {
        m_output.resize(bound);
    }
    const std::size_t written = ZSTD_compressCCtx(m_context, m_output.data(), m_output.size(),
                                                  input.data(), input.size(), m_level);
    if (ZSTD_isError(written)) {
        throw ParquetError(std::string("zstd compression failed: ") + ZSTD_getErrorName(written));
    }
    return std::string_view(m_output).substr(0, written);
}
