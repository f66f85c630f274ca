// The list of a folder's files that match a mask, with at most one of them selected.
#include "FileListBox.h"

#include <QKeyEvent>

#include "FileMask.h"
#include "FolderListing.h"
#include "FocusFrame.h"
#include "ListBoxDelegate.h"

TFileListBox::TFileListBox(QWidget* parent)
    : QListWidget(parent), m_delegate(new ListBoxDelegate(m_itemHeight, this)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(m_delegate);
    connect(this, &QListWidget::itemSelectionChanged, this, &TFileListBox::selectionChanged);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* entry) {
        if (entry->isSelected())
            emit chosen();
    });
}

void TFileListBox::setMask(const QString& mask) {
    m_mask = mask;
    if (!m_directory.isEmpty())
        refill();
}

void TFileListBox::setItemHeight(int height) {
    m_itemHeight = height;
    m_delegate->setItemHeight(height);
    doItemsLayout();
}

void TFileListBox::setNativeDirectory(const QByteArray& directory) {
    m_directory = directory;
    refill();
}

std::string TFileListBox::FileName() const {
    if (m_selectedName.empty())
        return {};
    return childPath(m_directory, QByteArray::fromStdString(m_selectedName)).toStdString();
}

bool TFileListBox::event(QEvent* event) {
    const bool handled = QListWidget::event(event);
    showListFocus(*this, *event);
    return handled;
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Tabbing in marks a current row without selecting it: Enter takes that row.
        if (m_selectedName.empty() && currentItem() != nullptr)
            currentItem()->setSelected(true);
        if (!m_selectedName.empty())
            emit chosen();
        return;
    }
    QListWidget::keyPressEvent(event);
}

bool TFileListBox::selectFile(const std::string& name) {
    const QByteArray bytes = QByteArray::fromStdString(name);
    auto find = [&]() -> QListWidgetItem* {
        for (int row = 0; row < count(); ++row)
            if (item(row)->data(Qt::UserRole).toByteArray() == bytes)
                return item(row);
        return nullptr;
    };
    QListWidgetItem* entry = find();
    if (entry == nullptr) {
        refill();
        entry = find();
    }
    if (entry == nullptr)
        return false;
    setCurrentItem(entry);
    scrollToItem(entry);
    return true;
}

void TFileListBox::refill() {
    m_refilling = true;
    clear();
    // The companion's folder walk takes the same names: one rule, over the names' bytes.
    const std::string mask = m_mask.toStdString();
    const std::vector<FolderEntry> entries =
        listFolder(m_directory, EntryKind::File, [&](const QByteArray& name) {
            return matchesFileMask(std::string_view(name.constData(), std::size_t(name.size())),
                                   mask);
        });
    setUpdatesEnabled(false);
    for (const FolderEntry& file : entries) {
        // Added after it is filled in: Qt 6.4 searches the whole list when an item given a
        // parent at construction gets its text, which makes filling a large folder quadratic.
        auto* entry = new QListWidgetItem(file.shown);
        entry->setData(Qt::UserRole, file.name);
        addItem(entry);
    }
    setUpdatesEnabled(true);
    m_refilling = false;
    m_selectedName.clear();
    emit changed();
}

void TFileListBox::selectionChanged() {
    if (m_refilling)
        return;
    const QList<QListWidgetItem*> selected = selectedItems();
    const std::string name = selected.isEmpty()
                                 ? std::string()
                                 : selected.first()->data(Qt::UserRole).toByteArray().toStdString();
    if (name == m_selectedName)
        return;
    m_selectedName = name;
    emit changed();
}
