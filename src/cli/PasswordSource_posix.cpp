#include "PasswordSource.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "EngineError.h"
#include "TerminalPassword.h"

namespace {

// Wipes the text before its memory goes back to the allocator.
void wipe(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

std::string firstLine(std::istream& input) {
    std::string line;
    std::getline(input, line);
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

}  // namespace

PasswordSource PasswordSource::fromFile(const std::string& file) {
    PasswordSource source;
    if (file == "-") {
        source.m_password = firstLine(std::cin);
        if (std::cin.bad())
            throw EngineError("cannot read the password from standard input");
        return source;
    }
    std::ifstream input(file, std::ios::binary);
    if (!input)
        throw EngineError(std::string("cannot read the password file: ") + std::strerror(errno),
                          file);
    source.m_password = firstLine(input);
    return source;
}

PasswordSource PasswordSource::fromTerminal() {
    return PasswordSource();
}

PasswordSource::PasswordSource(PasswordSource&& other) noexcept
    : m_password(std::move(other.m_password)) {
    other.m_password.reset();
}

PasswordSource::~PasswordSource() {
    if (m_password)
        wipe(*m_password);
}

TTable::PasswordPrompt PasswordSource::prompt() const {
    if (m_password) {
        const std::string* password = &*m_password;
        return [password](const std::string&, bool retry) -> std::optional<std::string> {
            if (retry)
                throw EngineError("the password from --password-file is wrong");
            return *password;
        };
    }
    return [](const std::string& tablePath, bool retry) -> std::optional<std::string> {
        if (!retry && !hasTerminal())
            throw EngineError(
                "the table is protected by a password: give it with --password-file, or run "
                "the program at a terminal");
        return askPasswordOnTerminal(tablePath, retry);
    };
}
