// tabulix-report's facts forms as a user runs them: --json, --sql and --facts, what goes to
// which stream, and the options that cannot go together.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliRun.h"
#include "DbfBuilder.h"

// Runs the report command on a table with three fields and no records, and on a path where nothing
// exists, then checks standard output, standard error and the exit code together. The two paths
// are set once in initTestCase and only read afterwards, so the tests do not depend on each
// other's order. Exit code 0 means every table was reported, 1 that a table failed, and 2 that the
// options were refused.
class ReportFormsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_table;    // names in cp866 under language driver 0x26
    QString m_missing;  // a table that is not there

private slots:
    // Qt Test calls this once, before the first test. The first field name is "Имя" as cp866
    // bytes, so it reads correctly only if the language driver is honoured. CODE and code differ
    // only in case, which gives the later tests a name clash.
    void initTestCase() {
        m_table = m_folder.filePath("NAMES.DBF");
        m_missing = m_folder.filePath("missing.dbf");
        DbfBuilder()
            .languageDriver(0x26)
            .field("\x88\xAC\xEF", 'C', 10)
            .field("CODE", 'C', 4)
            .field("code", 'N', 4)
            .writeTo(QFile::encodeName(m_table).toStdString());
    }

    void factsFollowTheUnchangedReport() {
        const Run plain = runReport({m_table});
        const Run facts = runReport({"--facts", m_table});
        QCOMPARE(facts.exitCode, 0);
        QVERIFY(facts.out.startsWith(plain.out));
        // The cut is made in bytes, before decoding, because the plain report's size is a byte
        // count.
        const QString added = QString::fromUtf8(facts.out.mid(plain.out.size()));
        QVERIFY2(added.startsWith("Table facts\nFormat          : dBASE III (dBASE, version byte "
                                  "0x03)\n"),
                 qPrintable(added));
        QVERIFY(added.contains("Code page       : CP866 (languageDriver)\n"));
        // Columns count from 1, and the later of the two clashing names is the one reported.
        QVERIFY(added.contains("  duplicate-name: column 3 \"code\""));
    }

    void jsonGivesEveryTableItsLineInOrder() {
        const Run run = runReport({"--json", m_missing, m_table});
        QCOMPARE(run.exitCode, 1);
        const QList<QByteArray> lines = run.out.split('\n');
        // Two lines, each ended by a newline, split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].isEmpty());
        const QJsonObject failure = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(failure["path"].toString(), m_missing);
        QVERIFY(failure["error"].toString().startsWith("The table file does not exist"));
        // The path has a key of its own: the message does not repeat it.
        QVERIFY(!failure["error"].toString().contains('\n'));
        QVERIFY(failure["error"].toString().endsWith('.'));
        // The failure goes to both streams: as JSON on standard output and as a message on
        // standard error.
        QVERIFY(run.err.contains("The table file does not exist"));
        const QJsonObject table = QJsonDocument::fromJson(lines[1]).object();
        QCOMPARE(table["path"].toString(), m_table);
        // The default of -1 tells a missing key from a real count of 0.
        QCOMPARE(table["recordCount"].toInt(-1), 0);
    }

    void sqlNamesTheTableAfterItsFile() {
        const Run run = runReport({"--sql=sqlite", m_table});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith("-- " + m_table.toUtf8() +
                                    "\nCREATE TABLE \"NAMES\" (\n  \"Имя\" VARCHAR(10), -- C(10)"),
                 run.out);
        // SQLite compares column names without regard to case, so the second "code" needs a
        // suffix. As the last column it has no comma before its comment.
        QVERIFY(run.out.contains("\"code_1\" NUMERIC(4,0) -- N(4,0) Numeric\n);\n"));
    }

    // The same form named twice, and a dialect after a blank as after '='.
    void acceptsEachSpellingOfOneForm_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("json twice") << QStringList{"--json", "--json"} << QByteArray("{\"path\"");
        // The script opens with a comment holding the table's absolute path, hence the slash.
        QTest::newRow("dialect after a blank")
            << QStringList{"--sql", "sqlite"} << QByteArray("-- /");
        QTest::newRow("dialect twice")
            << QStringList{"--sql=sqlite", "--sql", "sqlite"} << QByteArray("-- /");
    }
    void acceptsEachSpellingOfOneForm() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, start);
        const Run run = runReport(arguments + QStringList{m_table});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(start), run.out);
    }

    void refusesOptionsThatDoNotGoTogether_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("json and sql") << QStringList{"--json", "--sql=sqlite"} << "exclude";
        QTest::newRow("facts and json") << QStringList{"--facts", "--json"} << "exclude";
        QTest::newRow("json and facts, twice each")
            << QStringList{"--json", "--json", "--facts"} << "exclude";
        // Repeating --sql is accepted only while the dialect stays the same.
        QTest::newRow("two dialects")
            << QStringList{"--sql=sqlite", "--sql", "postgresql"} << "exclude";
        QTest::newRow("unknown dialect")
            << QStringList{"--sql=oracle"} << "Unknown SQL dialect oracle: postgresql or sqlite";
        QTest::newRow("dialect missing") << QStringList{"--sql"} << "--sql needs a dialect";
    }
    void refusesOptionsThatDoNotGoTogether() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The table comes first so that a trailing --sql has nothing after it; with the table
        // last, its path would be taken as the dialect.
        const Run run = runReport(QStringList{m_table} + arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(message.toUtf8()), run.err);
    }
};

// No test needs a window, so this main creates only a QCoreApplication and runs without a display.
QTEST_GUILESS_MAIN(ReportFormsTest)
#include "tst_reportforms.moc"
