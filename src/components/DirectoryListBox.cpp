// The folder list: the path from the root down to the current folder, then its subfolders.
#include "DirectoryListBox.h"

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CurrentItemNews.h"
#include "FileListBox.h"
#include "FocusFrame.h"
#include "Folder.h"
#include "FolderListing.h"
#include "Guarded.h"
#include "ListBoxDelegate.h"
#include "ParentFolderKey.h"

namespace {

constexpr int PathRole = Qt::UserRole;  // bytes, as the file system spells them
constexpr int IndentPerLevel = 7;       // pixels: the path reads as a small tree
constexpr int RefreshDelayMs = 150;     // a copy of many files is listed again once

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

// The path from the root down to the folder, each part a row of its own, then the folder's
// subfolders one level deeper; read only. A subfolder's shown name and path are made when its
// row is drawn or read.
class FolderListModel : public QAbstractListModel {
public:
    FolderListModel(QIcon open, QIcon closed, QObject* parent)
        : QAbstractListModel(parent), m_open(std::move(open)), m_closed(std::move(closed)) {}

    // The folder, as the file system spells it, and its subfolders.
    void replace(const QByteArray& folder, ListedNames subfolders) {
        beginResetModel();
        m_folder = folder;
        m_path = {{QStringLiteral("/"), QByteArrayLiteral("/")}};
        QByteArray path;
        for (const QByteArray& part : folder.split('/')) {
            if (part.isEmpty())
                continue;
            path += '/' + part;
            m_path.push_back({readableName(part), path});
        }
        m_subfolders = std::move(subfolders);
        endResetModel();
    }

    // The row of the folder itself: the last part of its path.
    int folderRow() const { return int(m_path.size()) - 1; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_path.size() + m_subfolders.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const auto row = std::size_t(index.row());
        const bool inPath = row < m_path.size();
        const std::size_t subfolder = row - m_path.size();
        switch (role) {
            case Qt::DisplayRole:
                return inPath ? m_path[row].shown : m_subfolders.shown(subfolder);
            case Qt::DecorationRole:
                return inPath ? m_open : m_closed;
            case PathRole:
                return inPath ? m_path[row].path
                              : childPath(m_folder, m_subfolders.nameBytes(subfolder));
            case ListBoxDelegate::IndentRole:
                return level(row) * IndentPerLevel;
            case Qt::AccessibleDescriptionRole:
                // The indent, which shows the path as a tree, in words: "/" is level 1.
                return QObject::tr("level %1").arg(level(row) + 1);
            default:
                return {};
        }
    }

private:
    int level(std::size_t row) const { return int(row < m_path.size() ? row : m_path.size()); }

    struct PathPart {
        QString shown;
        QByteArray path;  // from the root, as the file system spells it
    };

    QIcon m_open;
    QIcon m_closed;
    QByteArray m_folder;
    std::vector<PathPart> m_path;
    ListedNames m_subfolders;
};

TDirectoryListBox::TDirectoryListBox(QWidget* parent)
    : QListView(parent),
      m_model(new FolderListModel(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                  style()->standardIcon(QStyle::SP_DirClosedIcon), this)),
      m_delegate(new ListBoxDelegate(m_itemHeight, this)),
      m_watcher(new QFileSystemWatcher(this)),
      m_refreshSoon(new QTimer(this)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setItemDelegate(m_delegate);
    setModel(m_model);
    m_directory = currentFolder();
    fill();
    m_refreshSoon->setSingleShot(true);
    m_refreshSoon->setInterval(RefreshDelayMs);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_refreshSoon,
            qOverload<>(&QTimer::start));
    connect(m_refreshSoon, &QTimer::timeout, this, &TDirectoryListBox::refresh);
    // A single click only moves the highlight; opening takes a double click or Enter.
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& entry) { runGuarded([this, entry] { openEntry(entry); }); });
}

void TDirectoryListBox::setItemHeight(int height) {
    m_itemHeight = height;
    m_delegate->setItemHeight(height);
    doItemsLayout();
}

void TDirectoryListBox::setFileList(TFileListBox* fileList) {
    m_fileList = fileList;
    if (m_fileList == nullptr)
        return;
    m_fileList->setNativeDirectory(m_directory);
    connect(m_fileList, &TFileListBox::parentWanted, this,
            [this] { runGuarded([this] { openParent(); }); });
}

void TDirectoryListBox::openParent() {
    setNativeDirectory(m_directory + "/..");
}

void TDirectoryListBox::setNativeDirectory(const QByteArray& directory) {
    const QByteArray path = absoluteFolder(m_directory, directory);
    if (path == m_directory)
        return;
    try {
        enterFolder(path);
    } catch (...) {
        // The highlight goes back to the folder whose files are listed, as everything else did.
        setCurrentIndex(m_model->index(m_model->folderRow()));
        throw;
    }
    m_directory = path;
    fill();
    if (m_fileList != nullptr)
        m_fileList->setNativeDirectory(m_directory);
    emit directoryChanged(Directory());
}

bool TDirectoryListBox::event(QEvent* event) {
    const bool handled = QListView::event(event);
    showListFocus(*this, *event);
    tellCurrentItem(*this, *event);
    return handled;
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if (asksForParentFolder(*event)) {
        runGuarded([this] { openParent(); });
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        runGuarded([this] { openEntry(currentIndex()); });
        return;
    }
    QListView::keyPressEvent(event);
}

void TDirectoryListBox::fill() {
    m_model->replace(m_directory, listEntries(m_directory, EntryKind::Folder));
    setCurrentIndex(m_model->index(m_model->folderRow()));
    watchFolder();
}

void TDirectoryListBox::watchFolder() {
    // Watched only when the window shows it: the watch is set when the folder is listed.
    const QString folder = QFile::decodeName(m_directory);
    if (m_watcher->directories() == QStringList{folder})
        return;
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_watcher->addPath(folder);
}

void TDirectoryListBox::refresh() {
    const QByteArray current = currentIndex().data(PathRole).toByteArray();
    m_model->replace(m_directory, listEntries(m_directory, EntryKind::Folder));
    QModelIndex again = m_model->index(m_model->folderRow());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->index(row).data(PathRole).toByteArray() == current)
            again = m_model->index(row);
    }
    setCurrentIndex(again);
    if (m_fileList != nullptr)
        m_fileList->refresh();
}

void TDirectoryListBox::openEntry(const QModelIndex& entry) {
    if (entry.isValid())
        setNativeDirectory(entry.data(PathRole).toByteArray());
}
