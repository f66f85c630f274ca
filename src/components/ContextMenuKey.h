// Shift+F10, the other key that opens a context menu besides the Menu key.
#pragma once

#include <QPoint>

class QKeyEvent;
class QWidget;

// Whether the key asks for the focused control's context menu.
bool asksForContextMenu(const QKeyEvent& event);

// Opens the control's context menu from the keyboard, as the Menu key does, at a point in the
// control's coordinates (its current item, its caret).
void openContextMenu(QWidget& control, QPoint at);
