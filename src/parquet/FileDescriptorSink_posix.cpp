/*
 * Writes in a loop, because one ::write may take only part of the bytes, and retries when a signal
 * interrupts it.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "OutputSink.h"
#include "ParquetError.h"

void FileDescriptorSink::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too, or the loop could spin forever.
        if (written <= 0) {
            throw ParquetError(std::string("cannot write the Parquet file: ") +
                               (written < 0 ? std::strerror(errno) : "nothing was written"));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}
