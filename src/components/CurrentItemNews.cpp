// A list's current row told to a screen reader when the list gets the keyboard.
#include "CurrentItemNews.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>

void tellCurrentItem(QAbstractItemView& list, const QEvent& event) {
    if (event.type() != QEvent::FocusIn || !QAccessible::isActive())
        return;
    // Queued: Qt tells of the list's own focus after its focus-in event, and the row comes
    // after the list, as a screen reader says them.
    QMetaObject::invokeMethod(
        &list,
        [&list] {
            const QModelIndex current = list.currentIndex();
            if (!list.hasFocus() || !current.isValid())
                return;
            // A list view's accessible children are its rows, in order.
            QAccessibleEvent focus(&list, QAccessible::Focus);
            focus.setChild(current.row());
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}
