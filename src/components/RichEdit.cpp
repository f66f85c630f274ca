// The editable text area that holds the report: wraps at its width, takes tabs, prints.
#include "RichEdit.h"

#include <QKeyEvent>

#include "ContextMenuKey.h"
#include "Printer.h"

TRichEdit::TRichEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
}

QString TRichEdit::Print(const QString& title) {
    return TPrinter::instance().print(*document(), title);
}

void TRichEdit::keyPressEvent(QKeyEvent* event) {
    if (asksForContextMenu(*event)) {
        // At the caret, given as the mouse gives it: in the viewport's coordinates.
        openContextMenu(*this, cursorRect().center());
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    // Tab types a tab here, so Ctrl+Tab and Ctrl+Shift+Tab move on, as in text editors.
    if (tab && modifiers.testFlag(Qt::ControlModifier)) {
        const bool back = event->key() == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier);
        // The text area's own override refuses to move while Tab types: its base's is meant.
        QAbstractScrollArea::focusNextPrevChild(!back);  // NOLINT(bugprone-parent-virtual-call)
        return;
    }
    // Alt with a key is meant for a control's mnemonic; one no control took types nothing.
    // Ctrl+Alt is left alone: some keyboards type characters with it (AltGr).
    if (modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier) &&
        !event->text().isEmpty()) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
