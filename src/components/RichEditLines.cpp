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

TRichEditLines::Batch::Batch(TRichEditLines& lines) : m_lines(lines) {
    m_lines.m_batching = true;
}

TRichEditLines::Batch::~Batch() {
    m_lines.flush();
    m_lines.m_batching = false;
}

void TRichEditLines::Clear() {
    if (!m_batching) {
        m_edit.clear();
        return;
    }
    // Within a batch the text area keeps its old text until flush(); lines added earlier in the
    // batch are dropped here.
    m_cleared = true;
    m_pending.clear();
    m_pendingLineBreaks = 0;
}

int TRichEditLines::used() const {
    // The pending text holds each break as one character, so every break adds one more. After a
    // clear the document is left out, since flush() will replace its text.
    const int pending = int(m_pending.size()) + m_pendingLineBreaks * (LineBreakSize - 1);
    if (m_cleared)
        return pending;
    const QTextDocument& document = *m_edit.document();
    // characterCount() counts one separator per block plus the document's closing one.
    const int lineBreaks = document.blockCount() - 1;
    // For "ab", "cd" and a final break, characterCount() is 7 and there are two breaks: 7 - 1 + 2
    // = 8, four letters and two breaks of two.
    return document.characterCount() - 1 + lineBreaks * (LineBreakSize - 1) + pending;
}

// Sizes are in UTF-16 units, not bytes. With room for 6, "abcd" fits with its break; "abcde" is
// written whole but without one, and still throws.
void TRichEditLines::Add(std::string_view line) {
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    const int room = Capacity - used();
    if (text.size() + LineBreakSize <= room) {
        append(text + '\n');
        return;
    }
    // Room can be negative, as nothing here limits what is typed into the area; left() would take
    // a negative count as the whole line.
    qsizetype cut = std::max(room, 0);
    // Never between the two halves of a surrogate pair: that would leave half a character.
    if (cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate())
        --cut;
    append(text.left(cut));
    throw std::runtime_error("RichEdit line insertion error");
}

void TRichEditLines::append(const QString& text) {
    if (m_batching) {
        m_pending += text;
        m_pendingLineBreaks += int(text.count('\n'));
        return;
    }
    // A separate cursor puts the text at the document's end wherever the user's caret stands.
    QTextCursor cursor(m_edit.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

void TRichEditLines::flush() {
    // A batch that only cleared has no pending text but must still empty the area, so both are
    // tested.
    if (!m_cleared && m_pending.isEmpty())
        return;
    if (m_cleared) {
        m_edit.setPlainText(m_pending);
    } else {
        QTextCursor cursor(m_edit.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(m_pending);
    }
    m_cleared = false;
    m_pending.clear();
    m_pendingLineBreaks = 0;
}
