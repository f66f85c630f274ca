// The folder list: the path from the root down to the current folder, then its subfolders.
#include "DirectoryListBox.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include "FileListBox.h"
#include "Folder.h"
#include "Guarded.h"

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int IndentPerLevel = 7;  // pixels: the path reads as a small tree

// Shifts each entry, picture and name, right by its depth.
class IndentingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + index.data(LevelRole).toInt() * IndentPerLevel);
        QStyledItemDelegate::paint(painter, indented, index);
    }
};

}  // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    setItemDelegate(new IndentingDelegate(this));
    m_directory = QDir::currentPath();
    fill();
    // A single click only moves the highlight; opening takes a double click or Enter.
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* entry) { runGuarded([this, entry] { openItem(entry); }); });
}

void TDirectoryListBox::setItemHeight(int height) {
    m_itemHeight = height;
    fill();
}

void TDirectoryListBox::setFileList(TFileListBox* fileList) {
    m_fileList = fileList;
    if (m_fileList != nullptr)
        m_fileList->setDirectory(m_directory);
}

void TDirectoryListBox::setDirectory(const QString& directory) {
    const QString path = QDir::cleanPath(QDir(m_directory).absoluteFilePath(directory));
    if (path == m_directory)
        return;
    enterFolder(path);
    m_directory = path;
    fill();
    if (m_fileList != nullptr)
        m_fileList->setDirectory(m_directory);
    emit directoryChanged(m_directory);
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
    auto addEntry = [this](const QString& text, const QString& path, const QIcon& icon, int level) {
        // Added once filled in: an item given its list at construction makes Qt 6.4 search
        // the whole list, which is quadratic in a folder with many subfolders.
        auto* entry = new QListWidgetItem(icon, text);
        entry->setData(PathRole, path);
        entry->setData(LevelRole, level);
        entry->setSizeHint(QSize(-1, m_itemHeight));
        addItem(entry);
    };

    addEntry(QStringLiteral("/"), QStringLiteral("/"), openIcon, 0);
    const QStringList parts = m_directory.split('/', Qt::SkipEmptyParts);
    QString path;
    for (int level = 0; level < parts.size(); ++level) {
        path += '/' + parts[level];
        addEntry(parts[level], path, openIcon, level + 1);
    }
    QListWidgetItem* current = item(count() - 1);

    const QDir folder(m_directory);
    const QStringList subfolders =
        folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : subfolders)
        addEntry(name, folder.absoluteFilePath(name), closedIcon, parts.size() + 1);

    setCurrentItem(current);
}

void TDirectoryListBox::openItem(QListWidgetItem* entry) {
    if (entry != nullptr)
        setDirectory(entry->data(PathRole).toString());
}
