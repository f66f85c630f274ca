// The focused list made plain: the styles' own marks (a faint outline at best) are easy to miss.
#include "FocusFrame.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace {
// Two logical pixels (four on a 2x screen): a one-pixel line inside a blue row is missed.
constexpr qreal FocusLineWidth = 2;

void outline(QPainter& painter, const QRect& rect, const QColor& colour) {
    painter.save();
    QPen pen(colour, FocusLineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal inset = FocusLineWidth / 2;
    painter.drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
    painter.restore();
}
}  // namespace

void showListFocus(QAbstractScrollArea& list, const QEvent& event) {
    switch (event.type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            list.update();
            break;
        case QEvent::Paint:
            if (list.hasFocus()) {
                QPainter painter(&list);
                outline(painter, list.rect(), list.palette().color(QPalette::Highlight));
            }
            break;
        default:
            break;
    }
}

void paintCurrentRow(QPainter& painter, const QStyleOptionViewItem& option) {
    if (!option.state.testFlag(QStyle::State_HasFocus))
        return;
    // Inside a selected row the highlight would vanish: its text colour stands out there.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    outline(painter, option.rect,
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight));
}
