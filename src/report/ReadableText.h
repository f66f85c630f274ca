// Makes bytes of unknown origin (file names, decoded column names) safe to show on one line.
#pragma once

#include <string>
#include <string_view>

// U+FFFD, shown in place of what cannot be shown.
inline constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

bool isValidUtf8(std::string_view bytes);

// Valid UTF-8 without control characters or line breaks: what a name decoded in its right code
// page looks like. The marks that reorder right-to-left text may be in it.
bool isCleanText(std::string_view bytes);

// The text with every byte that is not part of valid UTF-8, every control character (C0, DEL
// and C1, line breaks and tabs among them, and what starts a new line in a text area) and every
// mark that reorders right-to-left text replaced by U+FFFD. The one way to show a path or name
// from outside in a report, a message or a prompt.
std::string readableText(std::string_view bytes);

// The same for each line of a text of several lines, the line breaks kept.
std::string readableLines(std::string_view text);
