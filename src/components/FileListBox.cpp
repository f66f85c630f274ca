// The list of a folder's files that match a mask, with at most one of them selected.
#include "FileListBox.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "ReadableText.h"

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

std::string TFileListBox::FileName() const {
    if (m_selectedName.empty())
        return {};
    std::string path = QFile::encodeName(m_directory).toStdString();
    if (!path.ends_with('/'))
        path += '/';
    return path + m_selectedName;
}

bool TFileListBox::selectFile(const std::string& name) {
    const QByteArray bytes = QByteArray::fromStdString(name);
    auto find = [&]() -> QListWidgetItem* {
        for (int row = 0; row < count(); ++row)
            if (item(row)->data(Qt::UserRole).toByteArray() == bytes)
                return item(row);
        return nullptr;
    };
    QListWidgetItem* entry = find();
    if (entry == nullptr) {
        refill();
        entry = find();
    }
    if (entry == nullptr)
        return false;
    setCurrentItem(entry);
    scrollToItem(entry);
    return true;
}

void TFileListBox::refill() {
    m_refilling = true;
    clear();
    // Listed through the C++ library rather than QDir, which passes over names that are not
    // valid UTF-8; such a name is shown readably and kept as bytes to open it.
    QList<QRegularExpression> patterns;
    for (const QString& pattern : m_mask.split(';', Qt::SkipEmptyParts))
        patterns << QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    std::vector<std::pair<QString, std::string>> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator
             it(QFile::encodeName(m_directory).toStdString(), error),
         end;
         !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.starts_with('.') || !it->is_regular_file(typeError))
            continue;
        QString shown = QString::fromStdString(readableText(name));
        if (std::any_of(patterns.begin(), patterns.end(),
                        [&](const QRegularExpression& p) { return p.match(shown).hasMatch(); }))
            entries.emplace_back(std::move(shown), std::move(name));
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    setUpdatesEnabled(false);
    for (auto& [shown, name] : entries) {
        // Added after it is filled in: Qt 6.4 searches the whole list when an item given a
        // parent at construction gets its text, which makes filling a large folder quadratic.
        auto* entry = new QListWidgetItem(shown);
        entry->setData(Qt::UserRole, QByteArray::fromStdString(name));
        entry->setSizeHint(QSize(-1, m_itemHeight));
        addItem(entry);
    }
    setUpdatesEnabled(true);
    m_refilling = false;
    m_selectedName.clear();
    emit changed();
}

void TFileListBox::selectionChanged() {
    if (m_refilling)
        return;
    const QList<QListWidgetItem*> selected = selectedItems();
    const std::string name = selected.isEmpty()
                                 ? std::string()
                                 : selected.first()->data(Qt::UserRole).toByteArray().toStdString();
    if (name == m_selectedName)
        return;
    m_selectedName = name;
    emit changed();
}
