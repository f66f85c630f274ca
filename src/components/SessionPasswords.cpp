// The passwords that opened tables, kept in memory for the rest of the session.
#include "SessionPasswords.h"

namespace {

// Volatile writes: a compiler may drop plain ones into memory that is freed right after.
void overwrite(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

}  // namespace

SessionPasswords::~SessionPasswords() {
    wipe();
}

std::optional<std::string> SessionPasswords::ask(const std::string& tablePath, bool retry) {
    const std::optional<FileIdentity> identity = fileIdentity(tablePath);
    if (!identity)
        return m_askUser(tablePath, retry);
    const Key key{tablePath, *identity};
    if (!retry) {
        if (const auto kept = m_passwords.find(key); kept != m_passwords.end())
            return kept->second;
    }
    // A kept password that the table refused is wrong now, as is the last answer.
    forget(key);
    std::optional<std::string> answer = m_askUser(tablePath, retry);
    if (answer)
        m_passwords[key] = *answer;
    return answer;
}

void SessionPasswords::wipe() {
    for (auto& [key, password] : m_passwords) overwrite(password);
    m_passwords.clear();
}

void SessionPasswords::forget(const Key& key) {
    if (const auto kept = m_passwords.find(key); kept != m_passwords.end()) {
        overwrite(kept->second);
        m_passwords.erase(kept);
    }
}
