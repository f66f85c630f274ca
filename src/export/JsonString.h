// Text as JSON strings: the escaping the JSON writer needs, and base64 for bytes that are no
// text.
#pragma once

#include <string>
#include <string_view>

// Appends text as one JSON string, quotes included. Valid UTF-8 comes back unchanged from any
// JSON reader: '"', '\\' and control characters (C0, DEL and C1, which a terminal may act on)
// are escaped, everything else is written as it is. Text that is not valid UTF-8 is written as
// readableText makes it (U+FFFD for each bad byte and control character). Never fails.
void appendJsonString(std::string& out, std::string_view text);

// The bytes in base64 (the standard alphabet, with padding).
std::string base64(std::string_view bytes);

// A path as the JSON lines give it: the member key with the path as readable text, and
// keyBytes with its bytes in base64 when it is not UTF-8, else null. No comma around them.
void appendPathMembers(std::string& out, std::string_view key, const std::string& path);
