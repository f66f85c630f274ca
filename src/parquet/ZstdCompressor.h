// Page bodies compressed with zstd, one context reused for every page of a file.
#pragma once

#include <string>
#include <string_view>

struct ZSTD_CCtx_s;

class ZstdCompressor {
public:
    explicit ZstdCompressor(int level);
    ~ZstdCompressor();
    ZstdCompressor(const ZstdCompressor&) = delete;
    ZstdCompressor& operator=(const ZstdCompressor&) = delete;

    // Appends the compressed form of input to out.
    void compress(std::string_view input, std::string& out);

private:
    ZSTD_CCtx_s* m_context;
    int m_level;
};
