// Files that are not tables, or damaged ones, opened the way the program opens them: each must
// fail with a message that names the fault in plain words, then the table's path, and nothing
// unreadable in between.
#include <QtTest>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "DbfBuilder.h"
#include "EngineError.h"
#include "ParadoxBuilder.h"
#include "Table.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

Bytes padded(Bytes bytes, std::size_t size) {
    bytes.resize(std::max(bytes.size(), size), 0);
    return bytes;
}

Bytes patched(Bytes bytes, std::size_t offset, std::initializer_list<std::uint8_t> values) {
    for (const std::uint8_t value : values) bytes.at(offset++) = value;
    return bytes;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

Bytes paradoxWithCount(std::int16_t count) {
    return ParadoxBuilder().field(ParadoxBuilder::Alpha, 10, "Name").fieldCount(count).build();
}
}  // namespace

Q_DECLARE_METATYPE(Bytes)

class BadInputTest : public QObject {
    Q_OBJECT

private slots:
    void failsWithAPlainMessage_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<QString>("fault");
        using P = ParadoxBuilder;
        const Bytes sqlite = padded(text({"SQLite format 3\0", 16}), 4096);
        const Bytes zip = padded(text("PK\x03\x04\x14\x00\x00\x00"), 300);
        const Bytes prose = text(
            "Dear reader, this file holds plain text and no table at all. It goes on for a while,\n"
            "long enough to fill a whole fixed header of either format.\n");
        const Bytes table = P().field(P::Alpha, 10, "Name").build();
        const Bytes unterminated = [&] {
            Bytes b = P().field(P::Alpha, 10, "Name").headerSize(0x800).build();
            const std::size_t names = P().field(P::Alpha, 10, "Name").namesOffset();
            std::fill(b.begin() + static_cast<long>(names), b.begin() + 0x800, 'x');
            return b;
        }();

        QTest::newRow("empty .dbf")
            << "orders.dbf" << Bytes{} << "file too short for a dBASE header (0 bytes)";
        QTest::newRow("empty .db")
            << "orders.db" << Bytes{} << "file too short for a Paradox header (0 bytes)";
        QTest::newRow("short .dbf") << "orders.dbf" << Bytes{0x03, 0x7A, 0x01}
                                    << "file too short for a dBASE header (3 bytes)";
        QTest::newRow("short .db")
            << "orders.db" << Bytes(60, 0) << "file too short for a Paradox header (60 bytes)";
        QTest::newRow("sqlite .dbf")
            << "orders.dbf" << sqlite << "this is a SQLite database, not a table";
        QTest::newRow("sqlite .db")
            << "orders.db" << sqlite << "this is a SQLite database, not a table";
        QTest::newRow("zip .dbf") << "orders.dbf" << zip << "this is a ZIP archive, not a table";
        QTest::newRow("zip .db") << "orders.db" << zip << "this is a ZIP archive, not a table";
        QTest::newRow("text .dbf") << "orders.dbf" << prose << "unknown dBASE version byte 0x44";
        QTest::newRow("text .db") << "orders.db" << prose << "unknown file version";
        QTest::newRow("primary index .px")
            << "orders.db" << P().fileType(P::PrimaryIndex).field(P::Alpha, 10, "K").build()
            << "Paradox index file, not a table (file type 1)";
        QTest::newRow("secondary index .x01")
            << "orders.db" << P().fileType(3).field(P::Alpha, 10, "K").build()
            << "Paradox index file, not a table (file type 3)";
        QTest::newRow("memo .mb") << "orders.db"
                                  << padded(Bytes{0x00, 0x00, 0x10, 0x00, 0x00, 0x82, 0x73, 0x02,
                                                  0x00, 0x29},
                                            4096)
                                  << "memo file (.mb), not a table";
        QTest::newRow("dbf header past end")
            << "orders.dbf" << DbfBuilder().field("A", 'C', 5).headerLength(9000).build()
            << "header length 9000 runs past";
        QTest::newRow("db header past end") << "orders.db" << patched(table, 2, {0x00, 0xF0})
                                            << "header length 61440 runs past the end of the file";
        QTest::newRow("field count 0")
            << "orders.db" << paradoxWithCount(0) << "impossible field count 0";
        QTest::newRow("field count 255")
            << "orders.db" << paradoxWithCount(255) << "runs past the header";
        QTest::newRow("field count 32767") << "orders.db" << paradoxWithCount(32767)
                                           << "the 32767 field descriptors run past the header";
        QTest::newRow("field count 65535")
            << "orders.db" << paradoxWithCount(-1) << "impossible field count -1";
        QTest::newRow("field count negative")
            << "orders.db" << paradoxWithCount(-300) << "impossible field count -300";
        QTest::newRow("dbf descriptor past header")
            << "orders.dbf"
            << DbfBuilder().field("NAME", 'C', 5).terminator(false).headerLength(48).build()
            << "field descriptor 1";
        QTest::newRow("name without terminator")
            << "orders.db" << unterminated << "name of field 1 runs past the header";
        QTest::newRow("dbf empty name") << "orders.dbf" << DbfBuilder().field("", 'C', 5).build()
                                        << "field 1 has an empty name";
        QTest::newRow("dbf unknown version")
            << "orders.dbf" << patched(DbfBuilder().field("A", 'C', 1).build(), 0, {0x07})
            << "unknown dBASE version byte 0x07";
        QTest::newRow("db unknown version")
            << "orders.db" << patched(table, 0x39, {0x02}) << "unknown file version 0x02";
        QTest::newRow("db unknown file type")
            << "orders.db" << patched(table, 0x04, {9}) << "unknown file type 9";
    }
    void failsWithAPlainMessage() {
        QFETCH(QString, name);
        QFETCH(Bytes, bytes);
        QFETCH(QString, fault);
        QTemporaryDir folder;
        const std::string path = (folder.path() + "/" + name).toStdString();
        writeFile(path, bytes);
        TTable table;
        table.setTableName(path);
        try {
            table.setActive(true);
            QFAIL("the file was opened as a table");
        } catch (const EngineError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(fault), qPrintable(message));
            QVERIFY2(message.endsWith("\n" + QString::fromStdString(path)), qPrintable(message));
            // Plain words only: no control characters, replacement characters or pointers.
            const QString words = QString::fromStdString(error.fault());
            QVERIFY2(!words.contains(QRegularExpression("[\\x00-\\x1F\\x7F\\x{FFFD}]")),
                     qPrintable(words));
            QVERIFY2(!words.contains(QRegularExpression("0x[0-9a-fA-F]{9,}")), qPrintable(words));
        }
        QVERIFY(!table.Active());
    }

    // Damage that leaves the columns readable is reported, not refused.
    void readsWhatIsReadable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<int>("firstKind");
        using P = ParadoxBuilder;
        QTest::newRow("control character in a name")
            << "t.dbf" << DbfBuilder().field("A\tB", 'C', 5).build() << "A\uFFFDB" << int(ftString);
        QTest::newRow("unknown type letter")
            << "t.dbf" << DbfBuilder().field("ODD", '7', 5).build() << "ODD" << int(ftUnknown);
        QTest::newRow("unknown type code")
            << "t.db" << P().field(0x13, 4, "Odd").build() << "Odd" << int(ftUnknown);
        QTest::newRow("invalid bytes in a UTF-8 table")
            << "t.db" << P().codePage(65001).field(P::Alpha, 4, "N\xFF").build() << "N\uFFFD"
            << int(ftString);
        QTest::newRow("missing terminator")
            << "t.dbf" << DbfBuilder().field("A", 'C', 5).terminator(false).build() << "A"
            << int(ftString);
        QTest::newRow("wrong record count")
            << "t.dbf" << DbfBuilder().field("A", 'C', 5).recordCount(1000000).build() << "A"
            << int(ftString);
    }
    void readsWhatIsReadable() {
        QFETCH(QString, name);
        QFETCH(Bytes, bytes);
        QFETCH(QString, firstName);
        QFETCH(int, firstKind);
        QTemporaryDir folder;
        const std::string path = (folder.path() + "/" + name).toStdString();
        writeFile(path, bytes);
        TTable table;
        table.setTableName(path);
        table.setActive(true);
        QVERIFY(!table.FieldDefs().empty());
        QCOMPARE(QString::fromStdString(table.FieldDefs()[0].Name), firstName);
        QCOMPARE(int(table.FieldDefs()[0].DataType), firstKind);
    }
};

QTEST_GUILESS_MAIN(BadInputTest)
#include "tst_badinput.moc"
