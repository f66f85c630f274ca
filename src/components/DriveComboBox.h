// The drive list: on Linux the mounted volumes, each shown by its mount point and label.
#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QHash>
#include <QString>

class TDirectoryListBox;

class TDriveComboBox : public QComboBox {
    Q_OBJECT

public:
    // Lists the volumes and shows the one that holds the process's current folder.
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // The folder list that follows the chosen volume.
    void setDirList(TDirectoryListBox* dirList);

    // Mount point of the volume shown.
    QString Drive() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    void driveChosen(int index);
    void followFolder(const QByteArray& folder);

    TDirectoryListBox* m_dirList = nullptr;
    QHash<QString, QByteArray> m_lastFolder;  // mount point -> folder last used on it
};
