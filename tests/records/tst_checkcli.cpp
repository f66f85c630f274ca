// tabulix-report --check as users and scripts run it: the plain form, the JSON form, the exit
// status, and the options it does not go with.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "CliRun.h"
#include "DbfBuilder.h"

namespace {

DbfBuilder table() {
    DbfBuilder builder;
    builder.field("NAME", 'C', 10).field("BORN", 'D', 8);
    builder.addRecord("Alice     19991231").addRecord("Bob       20240230");
    return builder;
}

}  // namespace

class TestCheckCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void plainForm();
    void jsonForm();
    void exitStatus_data();
    void exitStatus();
    void refusedWithOtherForms();

private:
    QTemporaryDir m_folder;
    QString m_sound;
    QString m_damaged;
};

void TestCheckCli::initTestCase() {
    m_sound = m_folder.filePath("sound.dbf");
    m_damaged = m_folder.filePath("damaged\x1B[31m.dbf");
    DbfBuilder sound;
    sound.field("NAME", 'C', 10).addRecord("Alice");
    sound.writeTo(QFile::encodeName(m_sound).toStdString());
    table().writeTo(QFile::encodeName(m_damaged).toStdString());
}

void TestCheckCli::plainForm() {
    const Run run = runReport({"--check", m_sound, m_damaged});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray());
    const QString damagedShown = m_folder.filePath("damaged\uFFFD[31m.dbf");
    QCOMPARE(QString::fromUtf8(run.out),
             m_sound + ": sound: 1 record read\n" + damagedShown +
                 ": 1 problem: 2 records read\n"
                 "  bad-date (1)\n"
                 "    record 2, column BORN [20240230]: not a date: no such day in that month\n");
}

void TestCheckCli::jsonForm() {
    const Run run = runReport({"--check", "--json", m_damaged});
    QCOMPARE(run.exitCode, 1);
    const QJsonObject line = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(line["fileSize"].toInt(), static_cast<int>(QFileInfo(m_damaged).size()));
    const QJsonObject check = line["check"].toObject();
    QCOMPARE(check["sound"].toBool(), false);
    QCOMPARE(check["recordsRead"].toInt(), 2);
    QCOMPARE(check["recordsStated"].toInt(), 2);
    const QJsonObject problem = check["problems"].toArray().at(0).toObject();
    QCOMPARE(problem["code"].toString(), QString("bad-date"));
    QCOMPARE(problem["examples"].toArray().at(0).toObject()["column"].toString(),
             QString("BORN"));
}

void TestCheckCli::exitStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("sound") << QStringList{"--check", "sound.dbf"} << 0;
    QTest::newRow("sound, JSON") << QStringList{"--check", "--json", "sound.dbf"} << 0;
    QTest::newRow("a table with a problem")
        << QStringList{"--check", "sound.dbf", "damaged\x1B[31m.dbf"} << 1;
    QTest::newRow("a table that cannot be read") << QStringList{"--check", "none.dbf"} << 1;
    QTest::newRow("without --check a damaged table is reported")
        << QStringList{"damaged\x1B[31m.dbf"} << 0;
    QTest::newRow("folders") << QStringList{"--check", "-r", "."} << 1;
}

void TestCheckCli::exitStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QCOMPARE(runReport(arguments, RunSetup().in(m_folder.path())).exitCode, exitCode);
}

void TestCheckCli::refusedWithOtherForms() {
    for (const QString& form : {QString("--sql=sqlite"), QString("--facts")}) {
        const Run run = runReport({"--check", form, m_sound});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains("--check goes with the plain form or --json"));
    }
}

QTEST_GUILESS_MAIN(TestCheckCli)
#include "tst_checkcli.moc"
