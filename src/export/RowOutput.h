// Bytes a text writer produces, handed on in large pieces: to a file, a pipe, a test's string.
#pragma once

#include <cstddef>
#include <string_view>

// Text writers hand their output on in pieces about this large.
inline constexpr std::size_t FlushBytes = std::size_t{256} * 1024;

class RowOutput {
public:
    virtual ~RowOutput() = default;
    // Throws when the bytes cannot be written.
    virtual void write(std::string_view bytes) = 0;
};
