// Report lines gathered in memory, then written out as text with one line break per line.
#pragma once

#include <string>
#include <utility>

#include "ReportLines.h"

class StreamLines final : public ReportLines {
public:
    // Room for a wide table's report from the start, so the text is not copied as it grows.
    StreamLines() { m_text.reserve(InitialCapacity); }

    void Clear() override { m_text.clear(); }
    void Add(std::string_view line) override {
        m_text += line;
        m_text += '\n';
    }
    const std::string& text() const { return m_text; }
    // The text given away, not copied: a wide table's report is tens of kilobytes.
    std::string takeText() { return std::move(m_text); }

private:
    static constexpr std::size_t InitialCapacity = std::size_t{64} * 1024;
    std::string m_text;
};
