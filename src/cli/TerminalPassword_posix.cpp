#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "ReadableText.h"
#include "StandardStreams.h"
#include "TerminalPassword.h"

namespace {

constexpr std::size_t MaxPasswordBytes = 1024;  // far beyond any table format's password
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int StopSignals[] = {SIGTSTP, SIGCONT};

// What the signal handlers need; set before they are installed, cleared after they are removed.
volatile sig_atomic_t g_terminal = -1;
termios g_saved{};
termios g_quiet{};

// Async-signal-safe: tcsetattr, sigaction, sigprocmask, raise and write only.
void onSignal(int signal) {
    const int savedErrno = errno;
    const int terminal = g_terminal;
    if (terminal < 0)
        return;
    if (signal == SIGCONT) {
        // Back in the foreground after a stop: hide the typing again.
        if (::tcgetpgrp(terminal) == ::getpgrp())
            ::tcsetattr(terminal, TCSAFLUSH, &g_quiet);
        errno = savedErrno;
        return;
    }
    ::tcsetattr(terminal, TCSAFLUSH, &g_saved);
    if (signal != SIGTSTP)
        writeAll(terminal, "\n");

    // Let the default action happen now: stop, or end the program as the signal says.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    struct sigaction previous {};
    ::sigaction(signal, &fallback, &previous);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    static_cast<void>(::raise(signal));  // a failure leaves nothing better to do
    // Only a stop signal returns here, once the program continues.
    ::sigaction(signal, &previous, nullptr);
    if (::tcgetpgrp(terminal) == ::getpgrp())
        ::tcsetattr(terminal, TCSAFLUSH, &g_quiet);
    errno = savedErrno;
}

// The terminal with echo off, and the signals that must restore it, for as long as it lives.
class QuietTerminal {
public:
    explicit QuietTerminal(int terminal) : m_terminal(terminal) {
        if (::tcgetattr(terminal, &g_saved) != 0)
            return;
        g_quiet = g_saved;
        g_quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        g_quiet.c_lflag |= ECHONL;
        g_terminal = terminal;
        struct sigaction handler {};
        handler.sa_handler = onSignal;
        sigemptyset(&handler.sa_mask);
        for (const int signal : EndingSignals) sigaddset(&handler.sa_mask, signal);
        for (const int signal : StopSignals) sigaddset(&handler.sa_mask, signal);
        handler.sa_flags = SA_RESTART;
        std::size_t i = 0;
        for (const int signal : EndingSignals) ::sigaction(signal, &handler, &m_previous[i++]);
        for (const int signal : StopSignals) ::sigaction(signal, &handler, &m_previous[i++]);
        m_active = ::tcsetattr(terminal, TCSAFLUSH, &g_quiet) == 0;
    }
    ~QuietTerminal() {
        if (g_terminal < 0)
            return;
        ::tcsetattr(m_terminal, TCSAFLUSH, &g_saved);
        std::size_t i = 0;
        for (const int signal : EndingSignals) ::sigaction(signal, &m_previous[i++], nullptr);
        for (const int signal : StopSignals) ::sigaction(signal, &m_previous[i++], nullptr);
        g_terminal = -1;
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

    bool active() const { return m_active; }

private:
    int m_terminal;
    bool m_active = false;
    struct sigaction m_previous[std::size(EndingSignals) + std::size(StopSignals)]{};
};

// The controlling terminal, closed when it goes out of scope.
class Terminal {
public:
    Terminal() : m_fd(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
    ~Terminal() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

// One line without its line break; nothing at the end of the input or on a read error.
std::optional<std::string> readLine(int terminal) {
    std::string line;
    for (;;) {
        char byte;
        const ssize_t got = ::read(terminal, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return line.empty() ? std::nullopt : std::optional(line);
        if (byte == '\n')
            return line;
        if (line.size() < MaxPasswordBytes)
            line += byte;
    }
}

}  // namespace

bool hasTerminal() {
    const Terminal terminal;
    return terminal.fd() >= 0;
}

std::optional<std::string> askPasswordOnTerminal(const std::string& tablePath, bool retry) {
    const Terminal terminal;
    if (terminal.fd() < 0)
        return std::nullopt;
    std::optional<std::string> password;
    {
        const QuietTerminal quiet(terminal.fd());
        if (!quiet.active())
            return std::nullopt;
        if (retry)
            writeAll(terminal.fd(), "Wrong password.\n");
        writeAll(terminal.fd(), "Password for " + readableText(tablePath) + ": ");
        password = readLine(terminal.fd());
    }
    return password;
}
