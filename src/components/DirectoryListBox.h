// The folder list: the path from the root down to the current folder, then its subfolders.
#pragma once

#include <QListWidget>
#include <QString>

class TFileListBox;

class TDirectoryListBox : public QListWidget {
    Q_OBJECT

public:
    // Starts in the process's current folder.
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);

    // The file list that follows this list's current folder.
    void setFileList(TFileListBox* fileList);

    QString Directory() const { return m_directory; }
    // Enters the folder, which also becomes the process's current folder. Opening the current
    // folder again changes nothing; a folder that cannot be entered throws EInOutError and
    // everything stays as it was.
    void setDirectory(const QString& directory);

signals:
    void directoryChanged(const QString& directory);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    void openItem(QListWidgetItem* entry);

    QString m_directory;
    TFileListBox* m_fileList = nullptr;
    int m_itemHeight = 16;
};
