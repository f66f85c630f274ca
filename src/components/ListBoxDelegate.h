// How the folder and file lists draw their entries: rows of one fixed height, an optional
// indent, and the whole name as a tooltip on an entry too long to show in full.
#pragma once

#include <QStyledItemDelegate>

class ListBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Item data: pixels by which the entry, picture and name, stands to the right.
    static constexpr int IndentRole = Qt::UserRole + 1;

    ListBoxDelegate(int itemHeight, QObject* parent);

    void setItemHeight(int height) { m_itemHeight = height; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int m_itemHeight;
};
