// Files that are something else under a table's name, opened the way the program opens them:
// each is named for what it is, in plain words, then the table's path. Damaged tables have their
// faults in the readers' own tables (tst_dbfheader, tst_paradoxheader).
#include <QtTest>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "EngineError.h"
#include "Table.h"

namespace {

// Grows the bytes with zeros and never cuts them: the larger of the two sizes is taken, so a
// signature longer than the wanted size stays whole.
QByteArray padded(QByteArray bytes, qsizetype size) {
    bytes.resize(std::max(bytes.size(), size), '\0');
    return bytes;
}

}  // namespace

class BadInputTest : public QObject {
    Q_OBJECT

private slots:
    void namesWhatTheFileIs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fault");
        // The length is given because a QByteArray made from a bare literal ends at the first zero
        // byte, and the sixteenth byte of this signature is one.
        const QByteArray sqlite = padded(QByteArray("SQLite format 3\0", 16), 4096);
        // No length here: the literal is taken up to its first zero byte, five bytes in all, and
        // the padding puts the zeros back behind them.
        const QByteArray zip = padded("PK\x03\x04\x14\x00\x00\x00", 300);
        // The first letter matters: "D" is 0x44, the version byte that the .dbf row expects to see
        // named.
        const QByteArray prose =
            "Dear reader, this file holds plain text and no table at all. It goes on for a while,\n"
            "long enough to fill a whole fixed header of either format.\n";

        QTest::newRow("SQLite as .dbf")
            << "orders.dbf" << sqlite << "This is a SQLite database, not a table";
        QTest::newRow("SQLite as .db")
            << "orders.db" << sqlite << "This is a SQLite database, not a table";
        QTest::newRow("ZIP as .dbf") << "orders.dbf" << zip << "This is a ZIP archive, not a table";
        QTest::newRow("ZIP as .db") << "orders.db" << zip << "This is a ZIP archive, not a table";
        QTest::newRow("PDF") << "orders.dbf" << padded("%PDF-1.7\n", 200)
                             << "This is a PDF document, not a table";
        QTest::newRow("gzip") << "orders.db" << padded("\x1F\x8B\x08\x00", 200)
                              << "This is a gzip archive, not a table";
        // The literal is split after \x7F because a hex escape takes in every hex digit that
        // follows, and the E of ELF is one.
        QTest::newRow("program") << "orders.dbf"
                                 << padded(
                                        "\x7F"
                                        "ELF\x02\x01\x01",
                                        200)
                                 << "This is a program, not a table";
        QTest::newRow("Office document")
            << "orders.db" << padded("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 4096)
            << "This is a Microsoft Office or Access document, not a table";
        // Nothing to recognise: the reader's own fault stands.
        QTest::newRow("text as .dbf") << "orders.dbf" << prose << "Unknown dBASE version byte 0x44";
        // The expected text stops at the bracket, since the check asks only how the fault begins.
        QTest::newRow("text as .db")
            << "orders.db" << prose
            << "The header names a Paradox file version that does not exist (";
    }
    // Writes the bytes under the row's name, tries to open them and holds the error against the
    // row. Success is a failure of the test.
    void namesWhatTheFileIs() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        QTemporaryDir folder;
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        // The path in the file system's own bytes. The same string goes to the table and into the
        // expected message, so the two can be compared exactly.
        const std::string path = QFile::encodeName(file.fileName()).toStdString();

        TTable table;
        table.setTableName(path);
        try {
            table.setActive(true);
            QFAIL("the file was opened as a table");
        } catch (const EngineError& error) {
            const QString words = QString::fromStdString(error.fault());
            QVERIFY2(words.startsWith(fault), qPrintable(words));
            // The full message is the fault, a line break and the path, which is why the fault
            // alone is searched for control characters below.
            QCOMPARE(std::string(error.what()), error.fault() + "\n" + path);
            // No bytes of the file in the message.
            QVERIFY2(!words.contains(QRegularExpression("[\\x00-\\x1F\\x7F\\x{FFFD}]")),
                     qPrintable(words));
        }
        // A failed open must leave the table closed and without field definitions, not half filled
        // from what was read before the fault.
        QVERIFY(!table.Active());
        QVERIFY(table.FieldDefs().empty());
    }
};

QTEST_GUILESS_MAIN(BadInputTest)
#include "tst_badinput.moc"
