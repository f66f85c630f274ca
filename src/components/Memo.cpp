// A plain multi-line text box whose lines can be replaced one by one.
#include "Memo.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr int MarginPixels = 1;
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The designed lines were measured for a box with a pixel of room round the text, as the
    // native edit box keeps; Qt's default of four pushes the last word of a full line onto a
    // line of its own.
    document()->setDocumentMargin(MarginPixels);
}

void TMemo::setLine(int index, const QString& text) {
    const QTextBlock block = document()->findBlockByNumber(index);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
