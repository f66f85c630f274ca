// How the folder and file lists draw their entries: rows of one fixed height, an optional
// indent, and the whole name as a tooltip on an entry too long to show in full.
#include "ListBoxDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

#include "FocusFrame.h"

ListBoxDelegate::ListBoxDelegate(int itemHeight, QObject* parent)
    : QStyledItemDelegate(parent), m_itemHeight(itemHeight) {}

void ListBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    paintCurrentRow(*painter, option);
}

QSize ListBoxDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The list takes a row height from the delegate only: an item's own hint needs a width.
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return QSize(natural.width() + index.data(IndentRole).toInt(), m_itemHeight);
}

void ListBoxDelegate::initStyleOption(QStyleOptionViewItem* option,
                                      const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->rect.setLeft(option->rect.left() + index.data(IndentRole).toInt());
}

bool ListBoxDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle* style = view->style();
    // The style keeps this margin on each side of the text and elides what is left over.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    // Cut off by the entry's width (elided) or by the view's edge (scrolled out of sight).
    const int start = textRect.left() + margin;
    const int end = start + item.fontMetrics.horizontalAdvance(item.text);
    const int shownEnd = std::min(textRect.right() + 1 - margin, view->viewport()->width());
    if (start >= 0 && end <= shownEnd) {
        QToolTip::hideText();
        return true;
    }
    // A tooltip reads markup; a name is shown as written.
    QToolTip::showText(event->globalPos(),
                       Qt::convertFromPlainText(item.text, Qt::WhiteSpaceNoWrap), view->viewport(),
                       view->visualRect(index));
    return true;
}
