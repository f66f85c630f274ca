#include "FileDigest.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

namespace {

// Reads of this size hash at the speed of the page cache; a larger buffer costs small tables
// more in page faults than it saves.
constexpr std::size_t ReadBytes = std::size_t{64} << 10;

std::string isoTime(std::time_t seconds) {
    std::tm parts{};
    if (::gmtime_r(&seconds, &parts) == nullptr) {
        return {};
    }
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

}  // namespace

std::optional<ManifestFile> digestFile(const std::string& path) {
    // Opened without waiting, so that a pipe or a device under a table's name cannot hold the
    // run up, and read only once it proves to be a regular file.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    sha256_ctx context{};
    sha256_init(&context);
    // Left unfilled: every byte hashed is one read() wrote.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(ReadBytes);
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer.get(), ReadBytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(descriptor);
            return std::nullopt;
        }
        if (got == 0)
            break;
        sha256_update(&context, static_cast<std::size_t>(got), buffer.get());
    }
    ::close(descriptor);
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
    static constexpr char Hex[] = "0123456789abcdef";
    ManifestFile result;
    result.path = path;
    result.size = static_cast<std::uint64_t>(status.st_size);
    result.modified = isoTime(status.st_mtime);
    for (const std::uint8_t byte : digest) {
        result.sha256 += Hex[byte >> 4];
        result.sha256 += Hex[byte & 0xF];
    }
    return result;
}
