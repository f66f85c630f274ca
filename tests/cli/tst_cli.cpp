// tabulix-report as a user runs it: arguments, exit status, what goes to which stream.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

namespace {
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runReport(const QStringList& arguments, const QString& folder = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(TABULIX_REPORT_COMMAND, arguments);
    process.waitForFinished(10000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}
}  // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void usageErrorsExitWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "no table given";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option --bogus";
        QTest::newRow("only separator") << QStringList{"--"} << "no table given";
    }
    void usageErrorsExitWithTwo() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = runReport(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err);
    }

    void helpAndVersionGoToStandardOutput() {
        const Run help = runReport({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith("Usage: tabulix-report"));
        const Run version = runReport({"--version"});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("tabulix-report "));
    }

    // A relative name is reported by its absolute path; a name after -- is never an option.
    void failureNamesTheAbsolutePathOnStandardError() {
        QTemporaryDir folder;
        const Run run = runReport({"--", "-odd name.dbf"}, folder.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QString::fromUtf8(run.err),
                 "tabulix-report: the table file does not exist\n" + folder.path() +
                     "/-odd name.dbf.\n");
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
