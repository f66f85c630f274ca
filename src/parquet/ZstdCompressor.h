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

    // The compressed form of input, valid until the next call.
    std::string_view compress(std::string_view input);

private:
    ZSTD_CCtx_s* m_context;
    int m_level;
    // Reused: a new buffer for every page cost more in page faults than the compression.
    std::string m_output;
};
