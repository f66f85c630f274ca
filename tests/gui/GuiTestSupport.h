// What the window tests share: the program started as the entry starts it, and a recorder
// that stands in for the error message box.
#pragma once

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <memory>

#include "Application.h"
#include "Unit1.h"
#include "Unit2.h"

// Collects the text of every error the application would show, instead of a modal box.
class ErrorRecorder {
public:
    ErrorRecorder() {
        TApplication::setErrorSink([this](const QString& text) { messages << text; });
    }
    ~ErrorRecorder() { TApplication::setErrorSink({}); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    QStringList messages;
};

// Both windows, created and shown in the entry's order, browsing from the current folder.
class StartedProgram {
public:
    StartedProgram() {
        TApplication::setTitle(QStringLiteral("Tabulix"));
        form1 = std::make_unique<TForm1>();
        form2 = new TForm2(form1.get());
        form1->setAboutWindow(form2);
        form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(form1.get()));
        QTRY_VERIFY(form2->isVisible());
        // The offscreen platform activates every window it shows, even one shown without
        // activating as the About window is at start; a window manager leaves the main one active.
        form1->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), form1.get());
    }

    template <typename Widget>
    Widget* find(const char* name) const {
        return form1->findChild<Widget*>(QString::fromLatin1(name));
    }

    std::unique_ptr<TForm1> form1;
    TForm2* form2 = nullptr;
};

// The lists' entries as shown, through their models.
inline QString itemText(const QModelIndex& entry) {
    return entry.data().toString().trimmed();
}

inline QStringList itemTexts(const QAbstractItemView& list) {
    QStringList texts;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        texts << itemText(list.model()->index(row, 0));
    return texts;
}

// The entry shown so, or an invalid index.
inline QModelIndex itemNamed(const QAbstractItemView& list, const QString& text) {
    for (int row = 0; row < list.model()->rowCount(); ++row)
        if (itemText(list.model()->index(row, 0)) == text)
            return list.model()->index(row, 0);
    return {};
}

inline bool isSelected(const QAbstractItemView& list, const QModelIndex& entry) {
    return list.selectionModel()->isSelected(entry);
}

inline QModelIndexList selectedEntries(const QAbstractItemView& list) {
    return list.selectionModel()->selectedIndexes();
}

inline void clickItem(QAbstractItemView& list, const QModelIndex& entry) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(entry).center());
}

// QTest's double click is the second click only; the first one comes before it.
inline void doubleClickItem(QAbstractItemView& list, const QModelIndex& entry) {
    list.scrollTo(entry);
    const QPoint centre = list.visualRect(entry).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
}

inline void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
