// The passwords that opened tables, kept in memory for the rest of the session.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "FileIdentity.h"

// A table's password is asked once: every later action on the same table (the same path naming
// the same file) takes it from here. Nothing is written anywhere; each password is overwritten
// when it is dropped and when this object ends, which is when the program does.
class SessionPasswords {
public:
    // Asks the user; nothing when they cancel. retry: the last answer was wrong.
    using AskUser =
        std::function<std::optional<std::string>(const std::string& tablePath, bool retry)>;

    explicit SessionPasswords(AskUser askUser) : m_askUser(std::move(askUser)) {}
    ~SessionPasswords();
    SessionPasswords(const SessionPasswords&) = delete;
    SessionPasswords& operator=(const SessionPasswords&) = delete;

    // A table's password prompt: the kept password first, else the user's answer, which is kept
    // until the table says it is wrong (retry), when the user is asked again.
    std::optional<std::string> ask(const std::string& tablePath, bool retry);

    // Overwrites and forgets every password.
    void wipe();

private:
    using Key = std::pair<std::string, FileIdentity>;

    void forget(const Key& key);

    AskUser m_askUser;
    std::map<Key, std::string> m_passwords;
};
