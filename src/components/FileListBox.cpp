// The list of a folder's files that match a mask, with at most one of them selected.
#include "FileListBox.h"

#include <QDir>

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, &TFileListBox::selectionChanged);
}

void TFileListBox::setMask(const QString& mask) {
    m_mask = mask;
    if (!m_directory.isEmpty())
        refill();
}

void TFileListBox::setItemHeight(int height) {
    m_itemHeight = height;
    for (int row = 0; row < count(); ++row) item(row)->setSizeHint(QSize(-1, m_itemHeight));
}

void TFileListBox::setDirectory(const QString& directory) {
    m_directory = directory;
    refill();
}

QString TFileListBox::FileName() const {
    if (m_selectedName.isEmpty())
        return {};
    const QString separator = m_directory.endsWith('/') ? QString() : QStringLiteral("/");
    return m_directory + separator + m_selectedName;
}

void TFileListBox::refill() {
    m_refilling = true;
    clear();
    // Without QDir::Hidden dot files stay out; without QDir::CaseSensitive the mask ignores case.
    const QStringList names = QDir(m_directory)
                                  .entryList(m_mask.split(';', Qt::SkipEmptyParts), QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        auto* entry = new QListWidgetItem(name, this);
        entry->setSizeHint(QSize(-1, m_itemHeight));
    }
    m_refilling = false;
    m_selectedName.clear();
    emit changed();
}

void TFileListBox::selectionChanged() {
    if (m_refilling)
        return;
    const QList<QListWidgetItem*> selected = selectedItems();
    const QString name = selected.isEmpty() ? QString() : selected.first()->text();
    if (name == m_selectedName)
        return;
    m_selectedName = name;
    emit changed();
}
