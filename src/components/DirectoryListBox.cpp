// The folder list: the path from the root down to the current folder, then its subfolders.
#include "DirectoryListBox.h"

#include <QKeyEvent>
#include <QStyle>

#include <filesystem>
#include <string>

#include "FileListBox.h"
#include "Folder.h"
#include "FolderListing.h"
#include "FocusFrame.h"
#include "Guarded.h"
#include "ListBoxDelegate.h"

namespace {

constexpr int PathRole = Qt::UserRole;  // bytes, as the file system spells them
constexpr int IndentPerLevel = 7;       // pixels: the path reads as a small tree

// The folder made absolute against base and cleaned of ".", ".." and doubled slashes.
QByteArray absoluteFolder(const QByteArray& base, const QByteArray& folder) {
    std::filesystem::path path(folder.toStdString());
    if (path.is_relative())
        path = std::filesystem::path(base.toStdString()) / path;
    std::string clean = path.lexically_normal().string();
    if (clean.size() > 1 && clean.ends_with('/'))
        clean.pop_back();
    return QByteArray::fromStdString(clean);
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListWidget(parent), m_delegate(new ListBoxDelegate(m_itemHeight, this)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setItemDelegate(m_delegate);
    m_directory = currentFolder();
    fill();
    // A single click only moves the highlight; opening takes a double click or Enter.
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* entry) { runGuarded([this, entry] { openItem(entry); }); });
}

void TDirectoryListBox::setItemHeight(int height) {
    m_itemHeight = height;
    m_delegate->setItemHeight(height);
    doItemsLayout();
}

void TDirectoryListBox::setFileList(TFileListBox* fileList) {
    m_fileList = fileList;
    if (m_fileList != nullptr)
        m_fileList->setNativeDirectory(m_directory);
}

void TDirectoryListBox::setNativeDirectory(const QByteArray& directory) {
    const QByteArray path = absoluteFolder(m_directory, directory);
    if (path == m_directory)
        return;
    enterFolder(path);
    m_directory = path;
    fill();
    if (m_fileList != nullptr)
        m_fileList->setNativeDirectory(m_directory);
    emit directoryChanged(Directory());
}

bool TDirectoryListBox::event(QEvent* event) {
    const bool handled = QListWidget::event(event);
    showListFocus(*this, *event);
    return handled;
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        runGuarded([this] { openItem(currentItem()); });
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::fill() {
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto addEntry = [this](const QString& text, const QByteArray& path, const QIcon& icon,
                           int level) {
        // Added once filled in: an item given its list at construction makes Qt 6.4 search
        // the whole list, which is quadratic in a folder with many subfolders.
        auto* entry = new QListWidgetItem(icon, text);
        entry->setData(PathRole, path);
        entry->setData(ListBoxDelegate::IndentRole, level * IndentPerLevel);
        addItem(entry);
    };

    addEntry(QStringLiteral("/"), QByteArrayLiteral("/"), openIcon, 0);
    QByteArray path;
    int level = 0;
    for (const QByteArray& part : m_directory.split('/')) {
        if (part.isEmpty())
            continue;
        path += '/' + part;
        addEntry(readableName(part), path, openIcon, ++level);
    }
    QListWidgetItem* current = item(count() - 1);

    const FolderNames subfolders = listFolder(m_directory, EntryKind::Folder);
    for (std::size_t row = 0; row < subfolders.size(); ++row)
        addEntry(subfolders.shown(row), childPath(m_directory, subfolders.nameBytes(row)),
                 closedIcon, level + 1);

    setCurrentItem(current);
}

void TDirectoryListBox::openItem(QListWidgetItem* entry) {
    if (entry != nullptr)
        setNativeDirectory(entry->data(PathRole).toByteArray());
}
