#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "TerminalPassword.h"

namespace {
// Turns echo off for as long as it lives.
class EchoOff {
public:
    EchoOff() : m_restore(::tcgetattr(STDIN_FILENO, &m_saved) == 0) {
        if (m_restore) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff() {
        if (m_restore)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_restore;
};
}  // namespace

std::optional<std::string> askPasswordOnTerminal(const std::string& tablePath, bool retry) {
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    if (retry)
        std::cerr << "Wrong password.\n";
    std::cerr << "Password for " << tablePath << ": " << std::flush;
    std::string password;
    bool gotLine;
    {
        const EchoOff echoOff;
        gotLine = static_cast<bool>(std::getline(std::cin, password));
    }
    std::cerr << '\n';
    if (!gotLine)
        return std::nullopt;
    return password;
}
