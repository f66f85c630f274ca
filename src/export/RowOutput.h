// Bytes a text writer produces, handed on in large pieces: to a file, a pipe, a test's string.
#pragma once

#include <string_view>

class RowOutput {
public:
    virtual ~RowOutput() = default;
    // Throws when the bytes cannot be written.
    virtual void write(std::string_view bytes) = 0;
};
