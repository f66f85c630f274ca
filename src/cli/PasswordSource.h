// Where the passwords of encrypted tables come from: a file named on the command line (read
// once, before any table), else the terminal. The password is never shown or kept anywhere else.
#pragma once

#include <optional>
#include <string>

#include "Table.h"

class PasswordSource {
public:
    // Reads the first line of the file ("-": standard input) now; throws EngineError when it
    // cannot.
    static PasswordSource fromFile(const std::string& file);
    static PasswordSource fromTerminal();

    // Fails the table (EngineError) when the given password is wrong, or when there is no
    // terminal to ask on.
    TTable::PasswordPrompt prompt() const;
    // Whether an encrypted table would have its password asked for on the terminal.
    bool asksOnTerminal() const;

private:
    PasswordSource() = default;

    std::optional<std::string> m_password;
};
