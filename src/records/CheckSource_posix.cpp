/*
 * Gives the checker two byte sources with the same reading rules: one copies from memory, the
 * other uses positioned reads on a descriptor it owns and closes. Both cut a request at the size
 * known when they were made and return zero from there on. The file source is built only after the
 * opened descriptor has proved to be a regular file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CheckSource.h"
#include "EngineError.h"
#include "PathParts.h"
#include "TableFile.h"

std::size_t MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    // Must come before the subtraction, which would wrap for an offset past the end. With 10
    // bytes, offset 8 and room for 4, the count is 2.
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t count = std::min<std::uint64_t>(out.size(), m_bytes.size() - offset);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, out.begin());
    return count;
}

namespace {

class FileSource final : public CheckSource {
public:
    FileSource(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~FileSource() override { ::close(m_fd); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return m_size; }

    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset >= m_size)
            return 0;
        const std::size_t wanted = std::min<std::uint64_t>(out.size(), m_size - offset);
        std::size_t filled = 0;
        while (filled < wanted) {
            // pread may deliver less than asked, so the loop continues from what is filled.
            const ssize_t got = ::pread(m_fd, out.data() + filled, wanted - filled,
                                        static_cast<off_t>(offset + filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw EngineError(std::string("The file cannot be read: ") + std::strerror(errno));
            // The file now ends before m_size; without this exit the loop would never finish.
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        return filled;
    }

private:
    int m_fd;
    std::uint64_t m_size;
};

}  // namespace

std::unique_ptr<CheckSource> openFileSource(const std::string& path, int folderFd) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the type check below
    // then refuses it.
    constexpr int Flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string name(fileNameOf(path));
    int fd;
    do {
        fd = folderFd != NoFolder ? ::openat(folderFd, name.c_str(), Flags)
                                  : ::open(path.c_str(), Flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EngineError(std::string("The file cannot be opened: ") + std::strerror(errno));
    struct stat status {};
    // Asks about the descriptor, not the path, so the answer concerns the very file that will be
    // read. No FileSource owns the descriptor yet, hence the close by hand.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw EngineError("This is not a regular file");
    }
    // The records are read once, front to back.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::make_unique<FileSource>(fd, static_cast<std::uint64_t>(status.st_size));
}
