// The text area's lines as the report writes them, within the area's 64 K capacity.
#include "RichEditLines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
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
    qsizetype cut = std::max(room, 0);
    // Never between the two halves of a surrogate pair: that would leave half a character.
    if (cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate())
        --cut;
    cursor.insertText(text.left(cut));
    throw std::runtime_error("RichEdit line insertion error");
}
