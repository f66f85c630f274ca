// The one error the Parquet writer throws: a value its column cannot hold, a schema it cannot
// write, or output that could not be written. The caller adds the file name.
#pragma once

#include <stdexcept>
#include <string>

class ParquetError : public std::runtime_error {
public:
    explicit ParquetError(const std::string& message) : std::runtime_error(message) {}
};
