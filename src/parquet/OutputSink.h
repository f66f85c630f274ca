// Where a Parquet file's bytes go: the caller opens the file (or pipe) and owns it; the writer
// never chooses a path.
#pragma once

#include <string_view>

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Writes all of bytes or throws ParquetError.
    virtual void write(std::string_view bytes) = 0;
};

// Writes to an open file descriptor, which stays open and the caller's.
class FileDescriptorSink : public OutputSink {
public:
    explicit FileDescriptorSink(int descriptor) : m_descriptor(descriptor) {}
    void write(std::string_view bytes) override;

private:
    int m_descriptor;
};
