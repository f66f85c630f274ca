// The ordered text lines the report is written to.
#pragma once

#include <string_view>

class ReportLines {
public:
    virtual ~ReportLines() = default;

    virtual void Clear() = 0;
    // Appends one line (UTF-8, no line break); an empty string appends an empty line.
    // Throws when the line does not fit; whatever part of it fits is kept.
    virtual void Add(std::string_view line) = 0;
};
