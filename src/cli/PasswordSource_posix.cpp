#include "PasswordSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "EngineError.h"
#include "TerminalPassword.h"

namespace {

constexpr std::size_t MaxPasswordFileLine = 4096;  // far beyond any table format's password

// The first line without its line break (and a carriage return before it); nothing on a read
// error. Reads byte by byte so that standard input is left just after the line.
std::optional<std::string> firstLine(int fd) {
    std::string line;
    for (char byte; line.size() < MaxPasswordFileLine;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0 || byte == '\n')
            break;
        line += byte;
    }
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}
}  // namespace

PasswordSource PasswordSource::fromFile(const std::string& file) {
    // Read with plain calls: the C++ streams would cost each run their start-up.
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EngineError(std::string("The password file cannot be read: ") + std::strerror(errno),
                          file);
    PasswordSource source;
    const std::optional<std::string> line = firstLine(fd);
    const int readError = errno;
    if (!standardInput)
        ::close(fd);
    if (!line)
        throw EngineError(std::string("The password cannot be read from ") +
                              (standardInput ? "standard input: " : "the file: ") +
                              std::strerror(readError),
                          standardInput ? std::string() : file);
    source.m_password = *line;
    return source;
}

PasswordSource PasswordSource::fromTerminal() {
    return PasswordSource();
}

TTable::PasswordPrompt PasswordSource::prompt() const {
    if (m_password) {
        const std::string* password = &*m_password;
        return [password](const std::string&, bool retry) -> std::optional<std::string> {
            if (retry)
                throw EngineError("The password from --password-file is wrong");
            return *password;
        };
    }
    return [](const std::string& tablePath, bool retry) -> std::optional<std::string> {
        if (!retry && !hasTerminal())
            throw EngineError(
                "The table is protected by a password: give it with --password-file, or run "
                "the program at a terminal");
        return askPasswordOnTerminal(tablePath, retry);
    };
}

bool PasswordSource::asksOnTerminal() const {
    return !m_password && hasTerminal();
}
