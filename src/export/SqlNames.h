// Identifiers for SQL: quoted, cut to a database's limit at a character boundary, and made
// unique without regard to case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// PostgreSQL keeps the first 63 bytes of a name (NAMEDATALEN - 1) and drops the rest.
inline constexpr std::size_t PostgreSqlNameBytes = 63;

// An identifier in double quotes, any quote inside doubled; valid in both dialects.
std::string quotedIdentifier(std::string_view name);
// The name inside an identifier that quotedIdentifier made.
std::string unquotedIdentifier(std::string_view identifier);

// The longest start of UTF-8 text that fits maxBytes without splitting a character.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);

// Names handed out once each, compared with A-Z folded (SQLite folds no more; PostgreSQL
// compares quoted names exactly, so this is the stricter of the two). Cost per name is linear
// in its length: a clash tries the next suffix its base has not used yet.
class SqlNameSpace {
public:
    // maxBytes: the database's limit; 0 for none.
    explicit SqlNameSpace(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    // Takes the name as it is, if it fits and is free.
    bool take(std::string_view name);
    // The name cut to the limit if free, else name_1, name_2, ... (the name cut further so the
    // suffix fits).
    std::string claim(std::string_view name);
    bool fits(std::string_view name) const;

private:
    std::size_t m_maxBytes;
    std::unordered_set<std::string> m_taken;
    std::unordered_map<std::string, unsigned> m_nextSuffix;
};
