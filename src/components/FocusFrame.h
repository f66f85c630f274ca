// The focused list made plain: the styles' own marks (a faint outline at best) are easy to miss.
#pragma once

class QAbstractScrollArea;
class QEvent;
class QPainter;
class QStyleOptionViewItem;

// Call after the list's own handling of each of its events: repaints the list's frame when it
// gains or loses the focus, and draws it in the highlight colour while it has the focus.
void showListFocus(QAbstractScrollArea& list, const QEvent& event);

// Outlines the current row of a focused list, after the row itself was drawn.
void paintCurrentRow(QPainter& painter, const QStyleOptionViewItem& option);
