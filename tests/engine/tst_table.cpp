// Opening and closing a table by its path: name rules, duplicates, format choice, file faults.
#include <QtTest>

#include "EngineError.h"
#include "FieldNames.h"
#include "Table.h"

class TableTest : public QObject {
    Q_OBJECT

private slots:
    void duplicateNamesGetTheFirstFreeNumber_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("delivered");
        QTest::newRow("three") << QStringList{"CODE", "CODE", "CODE"}
                               << QStringList{"CODE", "CODE_1", "CODE_2"};
        QTest::newRow("case") << QStringList{"Code", "CODE"} << QStringList{"Code", "CODE_1"};
        QTest::newRow("taken suffix") << QStringList{"A", "a_1", "A"}
                                      << QStringList{"A", "a_1", "A_2"};
        QTest::newRow("unique") << QStringList{"A", "B"} << QStringList{"A", "B"};
    }
    void duplicateNamesGetTheFirstFreeNumber() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, delivered);
        std::vector<TFieldDef> fields;
        for (const QString& name : names)
            fields.push_back({name.toStdString(), ftString, 1, 0});
        renameDuplicateFields(fields);
        QStringList got;
        for (const TFieldDef& field : fields)
            got << QString::fromStdString(field.Name);
        QCOMPARE(got, delivered);
    }

    void unknownExtensionFailsWithThePath() {
        TTable table;
        table.setTableName("/tmp/orders.txt");
        try {
            table.setActive(true);
            QFAIL("opened a .txt file");
        } catch (const EngineError& error) {
            QVERIFY(QString(error.what()).endsWith("\n/tmp/orders.txt"));
        }
        QVERIFY(!table.Active());
    }
};

QTEST_GUILESS_MAIN(TableTest)
#include "tst_table.moc"
