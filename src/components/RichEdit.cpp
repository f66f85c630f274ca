// The editable text area that holds the report: wraps at its width, takes tabs, prints.
#include "RichEdit.h"

#include "Printer.h"

TRichEdit::TRichEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
}

void TRichEdit::Print(const QString& title) {
    TPrinter::instance().print(*document(), title);
}
