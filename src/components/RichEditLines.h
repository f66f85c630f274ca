// The text area's lines as the report writes them, within the area's 64 K capacity.
#pragma once

#include "ReportLines.h"

class QPlainTextEdit;

class TRichEditLines final : public ReportLines {
public:
    // 64 K characters, each line break counting as two (a carriage return and a line feed).
    static constexpr int Capacity = 65536;

    explicit TRichEditLines(QPlainTextEdit& edit) : m_edit(edit) {}

    void Clear() override;
    // Each added line ends with a line break. A line that does not fit writes what fits and
    // throws "RichEdit line insertion error".
    void Add(std::string_view line) override;

    // Characters held now, counted as the capacity counts them.
    int used() const;

private:
    QPlainTextEdit& m_edit;
};
