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

void ZstdCompressor::compress(std::string_view input, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + ZSTD_compressBound(input.size()));
    const std::size_t written = ZSTD_compressCCtx(m_context, out.data() + start, out.size() - start,
                                                  input.data(), input.size(), m_level);
    if (ZSTD_isError(written)) {
        throw ParquetError(std::string("zstd compression failed: ") + ZSTD_getErrorName(written));
    }
    out.resize(start + written);
}
