#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

#include "PathParts.h"

namespace {

std::string failure(std::string_view what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// Twelve letters and digits that no other run is likely to pick.
std::string randomSuffix() {
    static constexpr std::string_view Alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uint64_t bits = (std::uint64_t{random()} << 32) | random();
    std::string suffix;
    for (int i = 0; i < 12; ++i) {
        suffix += Alphabet[bits % Alphabet.size()];
        bits /= Alphabet.size();
    }
    return suffix;
}

}  // namespace

OutputFile::OutputFile(std::string target) : m_target(std::move(target)) {
    struct stat status {};
    if (::lstat(m_target.c_str(), &status) == 0)
        throw OutputFileError("The output file exists already; it is not overwritten");
    std::string folder = folderOf(m_target);
    if (folder.empty())
        folder = ".";
    // Hidden and unmistakably ours, in the target's folder so that the rename stays there. Made
    // with the mode any new file of the user gets: the process's umask is left alone, since
    // other threads may be making files meanwhile.
    const std::string stem = folder + "/." + std::string(fileNameOf(m_target)) + ".tabulix-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem + randomSuffix();
        m_fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_temporary = std::move(candidate);
            return;
        }
        if (errno != EEXIST)
            throw OutputFileError(failure("Cannot create the output file", errno));
    }
    throw OutputFileError("Cannot create the output file: every temporary name tried is taken");
}

OutputFile::~OutputFile() {
    if (!m_committed)
        discard();
}

void OutputFile::write(std::string_view bytes) {
    if (const int error = writeAll(m_fd, bytes); error != 0)
        throw OutputFileError(failure("Cannot write the output file", error));
}

void OutputFile::restart() {
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        throw OutputFileError(failure("Cannot write the output file", errno));
}

void OutputFile::commit() {
    if (m_fd >= 0 && ::close(m_fd) != 0) {
        m_fd = -1;
        throw OutputFileError(failure("Cannot write the output file", errno));
    }
    m_fd = -1;
    // Named without replacing what may have taken the name meanwhile: a rename that refuses to
    // replace, or where the file system cannot do that, a hard link (which fails where the name
    // is taken) and the temporary name removed.
    int error = 0;
    if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) !=
        0) {
        error = errno;
        if (error == EINVAL || error == ENOSYS) {
            error = ::link(m_temporary.c_str(), m_target.c_str()) == 0 ? 0 : errno;
            if (error == 0)
                ::unlink(m_temporary.c_str());
        }
    }
    if (error != 0) {
        throw OutputFileError(error == EEXIST
                                  ? std::string("The output file was made by someone else "
                                                "meanwhile; it is not overwritten")
                                  : failure("Cannot give the output file its name", error));
    }
    m_committed = true;
}

void OutputFile::discard() {
    if (m_discarded)
        return;
    m_discarded = true;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    ::unlink(m_committed ? m_target.c_str() : m_temporary.c_str());
}

int writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}
