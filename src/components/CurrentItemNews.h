// A list's current row told to a screen reader when the list gets the keyboard.
#pragma once

class QAbstractItemView;
class QEvent;

// Call after the list's own handling of each of its events. Qt tells of the list alone when it
// gains the focus, so a screen reader says "list with N items" but not which item the keys
// act on; this tells of the current row as the focused one as well.
void tellCurrentItem(QAbstractItemView& list, const QEvent& event);
