// The windowed program's own command line: help, version and misuse end before any window.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "BuildInfo.h"

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void printsAndExits_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");  // the start of standard output
        QTest::addColumn<QString>("error");   // the start of standard error
        QTest::addColumn<bool>("display");    // whether a window system is there at all
        const QString version = QStringLiteral("tabulix %1\n")
                                    .arg(QString::fromUtf8(BuildInfo::Version.data(),
                                                           qsizetype(BuildInfo::Version.size())));
        // Help and version must answer over ssh and in scripts, with no display.
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: tabulix " << QString()
                              << false;
        QTest::newRow("short help")
            << QStringList{"-h"} << 0 << "Usage: tabulix " << QString() << false;
        QTest::newRow("version") << QStringList{"--version"} << 0 << version << QString() << false;
        QTest::newRow("help before a path")
            << QStringList{"table.dbf", "--help"} << 0 << "Usage: tabulix " << QString() << false;
        QTest::newRow("unknown option") << QStringList{"--print"} << 2 << QString()
                                        << "tabulix: Unknown option 'print'." << true;
        // Without a display: one line that says so, unless the command line is wrong anyway.
        QTest::newRow("a table, no display")
            << QStringList{"table.dbf"} << 1 << QString()
            << "tabulix: a display is needed to show the window, and none could be opened; "
               "tabulix-report prints the same report without one\n"
            << false;
        QTest::newRow("unknown option, no display") << QStringList{"--print"} << 2 << QString()
                                                    << "tabulix: Unknown option 'print'." << false;
        QTest::newRow("escape in an option")
            << QStringList{"--\x1b]0;x\a"} << 2 << QString()
            << "tabulix: Unknown option '\uFFFD]0;x\uFFFD'." << true;
    }
    void printsAndExits() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QFETCH(bool, display);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        if (display)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Qt complains on standard error about a missing or shared one.
        const QTemporaryDir runtimeFolder;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TABULIX_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
        QVERIFY2(error.isEmpty() ? err.isEmpty() : err.startsWith(error), qPrintable(err));
        if (exitCode == 2)
            QVERIFY(err.contains(QStringLiteral("Usage: tabulix ")));
        if (exitCode == 1)
            QCOMPARE(err, error);
    }
};

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
