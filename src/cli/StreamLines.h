// Report lines gathered in memory, then written out as text with one line break per line.
#pragma once

#include <string>

#include "ReportLines.h"

class StreamLines final : public ReportLines {
public:
    void Clear() override { m_text.clear(); }
    void Add(std::string_view line) override {
        m_text += line;
        m_text += '\n';
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};
