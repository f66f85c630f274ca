// Shift+F10, the other key that opens a context menu besides the Menu key.
#include "ContextMenuKey.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

bool asksForContextMenu(const QKeyEvent& event) {
    return event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier;
}

void openContextMenu(QWidget& control, QPoint at) {
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, control.mapToGlobal(at));
    QCoreApplication::sendEvent(&control, &menu);
}
