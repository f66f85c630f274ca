#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PathParts.h"

namespace {

std::string failure(std::string_view what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

OutputFile::OutputFile(std::string target) : m_target(std::move(target)) {
    struct stat status {};
    if (::lstat(m_target.c_str(), &status) == 0)
        throw OutputFileError("The output file exists already; it is not overwritten");
    std::string folder = folderOf(m_target);
    if (folder.empty())
        folder = ".";
    // Hidden and unmistakably ours, in the target's folder so that the rename stays there.
    std::string pattern = folder + "/." + std::string(fileNameOf(m_target)) + ".tabulix-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw OutputFileError(failure("Cannot create the output file", errno));
    m_temporary = name.data();
    // mkstemp makes the file private; the output gets the mode any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
}

OutputFile::~OutputFile() {
    if (!m_committed)
        discard();
}

void OutputFile::write(std::string_view bytes) {
    if (const int error = writeAll(m_fd, bytes); error != 0)
        throw OutputFileError(failure("Cannot write the output file", error));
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
    if (::renameat2(AT_FDCWD, m_temporary.c_str(), AT_FDCWD, m_target.c_str(),
                    RENAME_NOREPLACE) != 0) {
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
