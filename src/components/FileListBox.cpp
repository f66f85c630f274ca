// The list of a folder's files that match a mask, with at most one of them selected.
#include "FileListBox.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <utility>

#include "ContextMenuKey.h"
#include "CurrentItemNews.h"
#include "FileMask.h"
#include "FocusFrame.h"
#include "FolderListing.h"
#include "ListBoxDelegate.h"
#include "ParentFolderKey.h"

// The listed files, read only: the shown name for display, made when a row is drawn or read;
// the name's bytes as UserRole.
class FileListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void replace(ListedNames names) {
        beginResetModel();
        m_names = std::move(names);
        endResetModel();
    }

    const ListedNames& names() const { return m_names; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_names.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const auto row = std::size_t(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return m_names.shown(row);
            case Qt::UserRole:
                return m_names.nameBytes(row);
            default:
                return {};
        }
    }

private:
    ListedNames m_names;
};

TFileListBox::TFileListBox(QWidget* parent)
    : QListView(parent),
      m_model(new FileListModel(this)),
      m_delegate(new ListBoxDelegate(m_itemHeight, this)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(m_delegate);
    setModel(m_model);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFileListBox::followSelection);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (selectionModel()->isSelected(index))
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

int TFileListBox::count() const {
    return m_model->rowCount();
}

void TFileListBox::setCurrentRow(int row) {
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

std::string TFileListBox::FileName() const {
    if (m_selectedName.empty())
        return {};
    return childPath(m_directory, QByteArray::fromStdString(m_selectedName)).toStdString();
}

bool TFileListBox::event(QEvent* event) {
    const bool handled = QListView::event(event);
    showListFocus(*this, *event);
    tellCurrentItem(*this, *event);
    return handled;
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
    if (asksForContextMenu(*event)) {
        // At the current row, given as the mouse gives it: in the viewport's coordinates.
        const QModelIndex current = currentIndex();
        openContextMenu(*this, current.isValid() ? visualRect(current).center() : QPoint());
        return;
    }
    if (asksForParentFolder(*event)) {
        emit parentWanted();
        return;
    }
    // Tabbing in marks the first row current without selecting it: the first Down takes that
    // row rather than moving past it, so a folder of one table can be reached at all.
    const bool down = event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier;
    if (down && m_selectedName.empty() && count() > 0) {
        const QModelIndex current = currentIndex();
        setCurrentRow(current.isValid() ? current.row() : 0);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Tabbing in marks a current row without selecting it: Enter takes that row.
        const QModelIndex current = currentIndex();
        if (m_selectedName.empty() && current.isValid())
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
        if (!m_selectedName.empty())
            emit chosen();
        return;
    }
    QListView::keyPressEvent(event);
}

void TFileListBox::refresh() {
    const std::string selected = m_selectedName;
    const QModelIndex current = currentIndex();
    const std::string currentName =
        current.isValid() ? current.data(Qt::UserRole).toByteArray().toStdString() : selected;
    refill();
    const int currentRow = m_model->names().rowOf(currentName);
    if (!selected.empty() && currentRow >= 0 && currentName == selected) {
        setCurrentRow(currentRow);
    } else if (currentRow >= 0) {
        selectionModel()->setCurrentIndex(m_model->index(currentRow),
                                          QItemSelectionModel::NoUpdate);
    }
}

bool TFileListBox::selectFile(const std::string& name) {
    int row = m_model->names().rowOf(name);
    if (row < 0) {
        refill();
        row = m_model->names().rowOf(name);
    }
    if (row < 0)
        return false;
    setCurrentRow(row);
    scrollTo(m_model->index(row));
    return true;
}

void TFileListBox::refill() {
    m_refilling = true;
    // The companion's folder walk takes the same names: one rule, over the names' bytes.
    const std::string mask = m_mask.toStdString();
    m_model->replace(listEntries(m_directory, EntryKind::File, [&](std::string_view name) {
        return matchesFileMask(name, mask);
    }));
    m_refilling = false;
    m_selectedName.clear();
    emit changed();
}

void TFileListBox::followSelection() {
    if (m_refilling)
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    const std::string name = selected.isEmpty()
                                 ? std::string()
                                 : selected.first().data(Qt::UserRole).toByteArray().toStdString();
    if (name == m_selectedName)
        return;
    m_selectedName = name;
    emit changed();
}
