// The drive list: on Linux the mounted volumes, each shown by its mount point and label.
#include "DriveComboBox.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>
#include <array>
#include <string_view>

#include "DirectoryListBox.h"
#include "Folder.h"
#include "Guarded.h"

namespace {

// Kernel and memory file systems: nothing a user keeps tables on.
constexpr std::array<std::string_view, 22> PseudoFileSystems = {
    "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
    "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
    "mqueue",     "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
    "securityfs", "sysfs",       "tmpfs",    "tracefs",
};

bool isRealVolume(const QStorageInfo& volume) {
    if (!volume.isValid() || !volume.isReady())
        return false;
    const QByteArray type = volume.fileSystemType();
    if (std::find(PseudoFileSystems.begin(), PseudoFileSystems.end(),
                  std::string_view(type.constData(), type.size())) != PseudoFileSystems.end())
        return false;
    // Containers bind single files such as /etc/hosts; only folders are volumes to browse.
    return QFileInfo(volume.rootPath()).isDir();
}

}  // namespace

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    setIconSize(QSize(16, 16));
    fill();
    // Takes effect at once, by mouse or keyboard.
    connect(this, &QComboBox::activated, this,
            [this](int index) { runGuarded([this, index] { driveChosen(index); }); });
}

void TDriveComboBox::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab is the window's, to move on: not a letter to look for among the volumes.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDriveComboBox::setDirList(TDirectoryListBox* dirList) {
    m_dirList = dirList;
    if (m_dirList == nullptr)
        return;
    connect(m_dirList, &TDirectoryListBox::directoryChanged, this,
            [this] { followFolder(m_dirList->NativeDirectory()); });
    followFolder(m_dirList->NativeDirectory());
}

QString TDriveComboBox::Drive() const {
    return currentData().toString();
}

void TDriveComboBox::fill() {
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(), [](const QStorageInfo& a, const QStorageInfo& b) {
        return a.rootPath() < b.rootPath();
    });
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const QStorageInfo& volume : volumes) {
        if (!isRealVolume(volume) || findData(volume.rootPath()) >= 0)
            continue;
        const QString label = volume.name();
        const QString text = label.isEmpty()
                                 ? volume.rootPath()
                                 : QStringLiteral("%1 [%2]").arg(volume.rootPath(), label);
        addItem(icon, text, volume.rootPath());
    }
    followFolder(currentFolder());
}

void TDriveComboBox::driveChosen(int index) {
    if (m_dirList == nullptr)
        return;
    const QString mountPoint = itemData(index).toString();
    // The combo keeps showing the chosen volume even when it cannot be entered.
    m_dirList->setNativeDirectory(m_lastFolder.value(mountPoint, QFile::encodeName(mountPoint)));
}

void TDriveComboBox::followFolder(const QByteArray& folder) {
    // The volume of a folder is the listed one with the longest mount point above it.
    int best = -1;
    qsizetype bestLength = -1;
    for (int row = 0; row < count(); ++row) {
        const QByteArray mountPoint = QFile::encodeName(itemData(row).toString());
        const bool above =
            folder == mountPoint ||
            folder.startsWith(mountPoint.endsWith('/') ? mountPoint : mountPoint + '/');
        if (above && mountPoint.size() > bestLength) {
            best = row;
            bestLength = mountPoint.size();
        }
    }
    if (best < 0)
        return;
    m_lastFolder.insert(itemData(best).toString(), folder);
    setCurrentIndex(best);
}
