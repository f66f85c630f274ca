// The text area's lines as the report writes them, within the area's 64 K capacity.
#pragma once

#include <QString>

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

    // While one lives, the lines cleared and added reach the text area as one change when it
    // ends, however it ends: a screen reader is told of one change, not of each line (a
    // 255-column report is some 1,500 lines, and a flood of events drowns what is said next).
    class Batch {
    public:
        explicit Batch(TRichEditLines& lines);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        TRichEditLines& m_lines;
    };

private:
    void append(const QString& text);
    void flush();

    QPlainTextEdit& m_edit;
    bool m_batching = false;
    bool m_cleared = false;  // in this batch: the text area's text is replaced
    QString m_pending;       // added in this batch
    int m_pendingLineBreaks = 0;
};
