// Both windows as a whole: what they are to a screen reader, and the About text's lines; run
// at 1x and again at 2x.
#include <QAccessible>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include "GuiTestSupport.h"

class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    // A screen reader's clients look for a frame as the main window and a dialog as About.
    void windowRoles() {
        StartedProgram program;
        QCOMPARE(QAccessible::queryAccessibleInterface(program.form1.get())->role(),
                 QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(program.form2)->role(),
                 QAccessible::Dialog);
        QCOMPARE(QAccessible::queryAccessibleInterface(program.form1.get())->text(QAccessible::Name),
                 program.form1->windowTitle());
    }

    // Qt names a drop-down list by the text it shows on Linux: the name reaches a screen
    // reader through the label the list is labelled by, with the volume shown, which a screen
    // reader does not say by itself.
    void theDriveBoxIsLabelled() {
        StartedProgram program;
        auto* box = program.find<QComboBox>("DriveComboBox1");
        QAccessibleInterface* drives = QAccessible::queryAccessibleInterface(box);
        const auto labels = drives->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), "Drives: " + box->currentText());
        QVERIFY(!box->currentText().isEmpty());
        QCOMPARE(labels.first().first->role(), QAccessible::StaticText);
    }

    // A paragraph that wraps never leaves one word alone on its last line.
    void aboutTextWrapsWithoutALonelyWord() {
        StartedProgram program;
        auto* memo = program.form2->findChild<QPlainTextEdit*>("Memo1");
        QVERIFY(memo != nullptr);
        for (QTextBlock block = memo->document()->begin(); block.isValid();
             block = block.next()) {
            const QTextLayout* layout = block.layout();
            QVERIFY(layout != nullptr);
            if (layout->lineCount() < 2)
                continue;
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            const QString tail = block.text().mid(last.textStart(), last.textLength()).trimmed();
            QVERIFY2(tail.contains(' '), qPrintable(block.text() + " ends with " + tail));
        }
    }
};

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
