// The text area's lines as the report writes them, within the area's 64 K capacity.
#include "RichEditLines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <stdexcept>

namespace {
constexpr int LineBreakSize = 2;
}

void TRichEditLines::Clear() {
    m_edit.clear();
}

int TRichEditLines::used() const {
    const QTextDocument& document = *m_edit.document();
    // characterCount() counts one separator per block plus the document's closing one.
    const int lineBreaks = document.blockCount() - 1;
    return document.characterCount() - 1 + lineBreaks * (LineBreakSize - 1);
}

void TRichEditLines::Add(std::string_view line) {
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    const int room = Capacity - used();
    QTextCursor cursor(m_edit.document());
    cursor.movePosition(QTextCursor::End);
    if (text.size() + LineBreakSize <= room) {
        cursor.insertText(text + '\n');
        return;
    }
    cursor.insertText(text.left(std::max(room, 0)));
    throw std::runtime_error("RichEdit line insertion error");
}
