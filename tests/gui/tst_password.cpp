// The password of an encrypted table: the field keeps the typed characters to itself while it
// edits them as any line edit does, and a password that opened a table is asked once a session.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "FileListBox.h"
#include "GuiTestSupport.h"
#include "ParadoxBuilder.h"
#include "PasswordDialog.h"
#include "PromptAnswerer.h"
#include "SecretLineEdit.h"
#include "paradox/ParadoxPassword.h"

namespace {

// One step of editing: keys typed as text, or a key with its modifiers.
struct Step {
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Text as a keyboard layout delivers it, one key at a time, beyond what QTest::keyClicks takes.
void typeText(QWidget& widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&widget, &press);
    }
}

Step typed(const char* text) {
    return {QString::fromUtf8(text)};
}
Step pressed(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {{}, key, modifiers};
}

}  // namespace

Q_DECLARE_METATYPE(QList<Step>)

class PasswordTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/password XXXXXX");
        QVERIFY(m_folder->isValid());
        writeEncrypted("SECRET.DB", "secret");
        QVERIFY(QDir::setCurrent(m_folder->path()));
    }
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        m_folder.reset();
    }

    // The field shows a bullet per character and holds nothing else; what it keeps apart
    // follows every edit.
    void fieldEditsWhatItKeepsApart_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("secret");
        QTest::newRow("typed") << QList<Step>{typed("wr0ng é")} << "wr0ng é";
        QTest::newRow("backspace")
            << QList<Step>{typed("abcd"), pressed(Qt::Key_Backspace)} << "abc";
        QTest::newRow("in the middle")
            << QList<Step>{typed("abcd"),         pressed(Qt::Key_Left),
                           pressed(Qt::Key_Left), pressed(Qt::Key_Backspace),
                           typed("XY"),           pressed(Qt::Key_Delete)}
            << "aXYd";
        QTest::newRow("selection replaced")
            << QList<Step>{typed("abcdef"), pressed(Qt::Key_Home),
                           pressed(Qt::Key_Right, Qt::ShiftModifier),
                           pressed(Qt::Key_Right, Qt::ShiftModifier), typed("Z")}
            << "Zcdef";
        QTest::newRow("all deleted")
            << QList<Step>{typed("abc"), pressed(Qt::Key_A, Qt::ControlModifier),
                           pressed(Qt::Key_Delete), typed("n")}
            << "n";
        QTest::newRow("word deleted")
            << QList<Step>{typed("ab cd"), pressed(Qt::Key_Backspace, Qt::ControlModifier)} << "";
        QTest::newRow("undo brings nothing back")
            << QList<Step>{typed("abc"), pressed(Qt::Key_Backspace),
                           pressed(Qt::Key_Z, Qt::ControlModifier)}
            << "ab";
        QTest::newRow("pasted at the caret") << QList<Step>{typed("ad"), pressed(Qt::Key_Left),
                                                            pressed(Qt::Key_V, Qt::ControlModifier)}
                                             << "abcd";
        // Passwords are short: the field keeps a fixed buffer and refuses what goes beyond it.
        QTest::newRow("beyond the longest refused")
            << QList<Step>{Step{QString(SecretLineEdit::MaxSecretLength + 1, QLatin1Char('x'))},
                           typed("y")}
            << QString(SecretLineEdit::MaxSecretLength, QLatin1Char('x'));
        QTest::newRow("room made at the longest")
            << QList<Step>{Step{QString(SecretLineEdit::MaxSecretLength, QLatin1Char('x'))},
                           pressed(Qt::Key_Home), pressed(Qt::Key_Delete), typed("y")}
            << QLatin1Char('y') + QString(SecretLineEdit::MaxSecretLength - 1, QLatin1Char('x'));
    }
    void fieldEditsWhatItKeepsApart() {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, secret);
        // A line break as Windows writes it: neither half of it belongs to the password.
        QGuiApplication::clipboard()->setText(QStringLiteral("bc\r\nnot this line"));
        SecretLineEdit field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        for (const Step& step : steps) {
            if (!step.text.isEmpty())
                typeText(field, step.text);
            else
                QTest::keyClick(&field, step.key, step.modifiers);
        }
        QCOMPARE(QString::fromStdString(field.secretUtf8()), secret);
        QCOMPARE(field.text(), QString(secret.size(), QChar(0x2022)));
        field.wipe();
        QCOMPARE(field.secretUtf8(), std::string());
        QCOMPARE(field.text(), QString());
    }

    // On X11 the line edit would paste the selection into its own text on a middle click.
    void middleClickPastesSelectionAsTyped() {
        if (!QGuiApplication::clipboard()->supportsSelection())
            QSKIP("no selection on this platform: tst_password_x11 runs this on an X server");
        QGuiApplication::clipboard()->setText(QStringLiteral("pri\r\nnot this line"),
                                              QClipboard::Selection);
        SecretLineEdit field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        typeText(field, QStringLiteral("ab"));
        QTest::mouseClick(&field, Qt::MiddleButton);
        QCOMPARE(QString::fromStdString(field.secretUtf8()), QStringLiteral("abpri"));
        QCOMPARE(field.text(), QString(5, QChar(0x2022)));
    }

    // Get Structure, the facts, JSON and the check on one table: one prompt in all.
    void passwordIsAskedOncePerTable() {
        StartedProgram program;
        select(program, "SECRET.DB");
        PromptAnswerer answerer({"secret"});
        ErrorRecorder errors;
        getStructure(program);
        QTRY_COMPARE(answerer.prompts, 1);
        // The offscreen platform gives the activation back to no window once the prompt closes.
        program.form1->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), program.form1.get());
        auto* files = program.find<QWidget>("FileList1");
        files->setFocus();
        for (const char* key : {"Ctrl+F", "Ctrl+J", "Ctrl+K"})
            QTest::keySequence(files, QKeySequence(key));
        QTRY_VERIFY(program.find<QPlainTextEdit>("RichEdit1")->toPlainText().contains("records"));
        QCOMPARE(errors.messages, QStringList());
        QCOMPARE(answerer.prompts, 1);
        QVERIFY(QGuiApplication::clipboard()->text().contains("\"encrypted\""));
    }

    // Another file at the same path (the table replaced) is another table: asked again, and a
    // password that no longer opens it is not tried on it twice.
    void replacedTableIsAskedForAgain() {
        StartedProgram program;
        select(program, "SECRET.DB");
        PromptAnswerer answerer({"secret", "other"});
        ErrorRecorder errors;
        getStructure(program);
        QTRY_COMPARE(answerer.prompts, 1);
        QVERIFY(QFile::rename("SECRET.DB", "OLD.DB"));
        writeEncrypted("SECRET.DB", "other");
        getStructure(program);
        QTRY_COMPARE(answerer.prompts, 2);
        QCOMPARE(errors.messages, QStringList());
    }

    // Cancelled after a wrong one, the open fails because the password is wrong; cancelled at
    // once, because none was given.
    void wrongPasswordSaysSo_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong, then cancelled") << QStringList{"wrong"} << "password is wrong";
        QTest::newRow("cancelled") << QStringList{} << "none was given";
    }
    void wrongPasswordSaysSo() {
        QFETCH(QStringList, answers);
        QFETCH(QString, message);
        StartedProgram program;
        select(program, "SECRET.DB");
        PromptAnswerer answerer(answers);
        ErrorRecorder errors;
        getStructure(program);
        QTRY_COMPARE(errors.messages.size(), 1);
        QVERIFY2(errors.messages[0].contains(message), qPrintable(errors.messages[0]));
        QVERIFY(errors.messages[0].endsWith(QDir::current().filePath("SECRET.DB")));
    }

private:
    void writeEncrypted(const char* name, const char* password) {
        ParadoxBuilder()
            .field(ParadoxBuilder::Alpha, 20, "Name")
            .passwordChecksum(paradoxPasswordChecksum(password))
            .writeTo(m_folder->filePath(name).toStdString());
    }
    static void getStructure(StartedProgram& program) {
        QTest::mouseClick(program.find<QWidget>("SpeedButton1"), Qt::LeftButton);
    }
    void select(StartedProgram& program, const QString& name) {
        auto* files = program.find<TFileListBox>("FileList1");
        clickItem(*files, itemNamed(*files, name));
        QVERIFY(!files->FileName().empty());
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_MAIN(PasswordTest)
#include "tst_password.moc"
