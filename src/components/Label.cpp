// A caption that sizes itself to its text, shown as plain text.
#include "Label.h"

#include <QEvent>

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

bool TLabel::event(QEvent* event) {
    // The designed size gives way to the caption's once the font is known.
    if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange)
        adjustSize();
    return QLabel::event(event);
}
