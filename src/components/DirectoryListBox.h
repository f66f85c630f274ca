// The folder list: the path from the root down to the current folder, then its subfolders.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QListView>
#include <QString>

class FolderListModel;
class QFileSystemWatcher;
class QTimer;
class ListBoxDelegate;
class TFileListBox;

// A view over a model of its own, as the file list is: a folder of many thousand subfolders is
// listed as one block of names, each made readable only when it is shown.
class TDirectoryListBox : public QListView {
    Q_OBJECT

public:
    // Starts in the process's current folder.
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);

    // The file list that follows this list's current folder.
    void setFileList(TFileListBox* fileList);

    // The current folder readably; NativeDirectory() spells it as the file system does.
    QString Directory() const { return QFile::decodeName(m_directory); }
    QByteArray NativeDirectory() const { return m_directory; }
    // Enters the folder, which also becomes the process's current folder. Opening the current
    // folder again changes nothing; a folder that cannot be entered throws EInOutError and
    // everything stays as it was.
    void setDirectory(const QString& directory) {
        setNativeDirectory(QFile::encodeName(directory));
    }
    // The same for a folder given by its bytes, which need not be UTF-8.
    void setNativeDirectory(const QByteArray& directory);
    // The folder above the current one; the root has none and stays.
    void openParent();
    // Lists the current folder's subfolders and the file list's files again, as they are now.
    // Done by itself shortly after the folder changes on disk.
    void refresh();

signals:
    void directoryChanged(const QString& directory);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    void watchFolder();
    void openEntry(const QModelIndex& entry);

    QByteArray m_directory;  // as the file system spells it
    TFileListBox* m_fileList = nullptr;
    FolderListModel* m_model;
    int m_itemHeight = 16;  // before the delegate, which is made with it
    ListBoxDelegate* m_delegate;
    QFileSystemWatcher* m_watcher;
    QTimer* m_refreshSoon;  // a burst of changes on disk is listed once
};
