// The list of a folder's files that match a mask, with at most one of them selected.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QListView>
#include <QString>

#include <string>

class FileListModel;
class ListBoxDelegate;

// A view over a model of its own: a folder of many thousand tables is listed as one block of
// names, with no item object per entry.
class TFileListBox : public QListView {
    Q_OBJECT

public:
    explicit TFileListBox(QWidget* parent = nullptr);

    // Patterns separated by ';', matched without regard to case.
    QString Mask() const { return m_mask; }
    void setMask(const QString& mask);

    int ItemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);

    // The folder listed, readably.
    QString Directory() const { return QFile::decodeName(m_directory); }
    // Refills the list: nothing is selected afterwards, and OnChange fires.
    void setDirectory(const QString& directory) {
        setNativeDirectory(QFile::encodeName(directory));
    }
    // The same for a folder given by its bytes, which need not be UTF-8.
    void setNativeDirectory(const QByteArray& directory);

    // Lists the folder again, as it is now: the selected file stays selected while it is
    // there; a file that is gone is neither listed nor selected any more.
    void refresh();

    // How many files are listed.
    int count() const;
    // Makes that row current and selects it.
    void setCurrentRow(int row);

    // Full path of the selected file as the file system spells it (bytes, which need not be
    // UTF-8); empty when none is selected.
    std::string FileName() const;
    // Selects the file of that name (bytes), refilling the list first when it is not listed
    // yet; false when the list does not show it.
    bool selectFile(const std::string& name);

signals:
    // OnChange: after each refill, and whenever the selected entry changes.
    void changed();
    // Enter or a double click on the selected file: its table is wanted.
    void chosen();
    // Backspace or Alt+Up: the folder above is wanted.
    void parentWanted();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refill();
    void followSelection();

    QString m_mask = QStringLiteral("*.*");
    QByteArray m_directory;      // as the file system spells it
    std::string m_selectedName;  // as the file system spells it
    FileListModel* m_model;
    int m_itemHeight = 13;  // before the delegate, which is made with it
    ListBoxDelegate* m_delegate;
    bool m_refilling = false;
};
