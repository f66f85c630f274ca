#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "MessageText.h"
#include "Progress.h"
#include "ReadableText.h"
#include "StandardStreams.h"

void StandardOutput::write(std::string_view bytes) {
    if (const int error = writeAll(STDOUT_FILENO, bytes); error != 0)
        throw OutputFailed(error);
}

OutputFailed::OutputFailed(int error)
    : std::runtime_error(std::string("Cannot write to standard output: ") + std::strerror(error)) {}

StandardStreams::StandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            m_outputError = EBADF;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    m_outputIsTerminal = ::isatty(STDOUT_FILENO) != 0;
}

StandardStreams::~StandardStreams() {
    writePending();
}

void StandardStreams::writeOutput(std::string_view text) {
    clearProgress();
    if (m_pending.size() + text.size() > BufferBytes)
        writePending();
    // A long text (a wide table's report) goes out as it is, not copied first.
    if (m_outputIsTerminal || text.size() > BufferBytes / 4) {
        writePending();
        if (m_outputError == 0)
            m_outputError = writeAll(STDOUT_FILENO, text);
    } else {
        m_pending += text;
    }
    if (m_outputError != 0)
        throw OutputFailed(m_outputError);
}

void StandardStreams::flush() {
    writePending();
    if (m_outputError != 0)
        throw OutputFailed(m_outputError);
}

void StandardStreams::writePending() {
    if (m_outputError == 0 && !m_pending.empty())
        m_outputError = writeAll(STDOUT_FILENO, m_pending);
    m_pending.clear();
}

void StandardStreams::writeMessage(std::string_view fault, std::string_view path) {
    // One line per failure, the file first, so that a grep over a walk's messages keeps the
    // file; the full stop ends the sentence, never the path, where it would read as a name's.
    std::string line = "tabulix-report: ";
    if (!path.empty())
        line += readableText(path) + ": ";
    std::string sentence(fault);
    std::ranges::replace(sentence, '\n', ' ');
    writeError(line + withFullStop(readableText(sentence)) + "\n");
}

void StandardStreams::writeError(std::string_view text) {
    clearProgress();
    writePending();
    writeAll(STDERR_FILENO, text);
}

void StandardStreams::clearProgress() {
    if (m_progress != nullptr)
        m_progress->clear();
}
