// Table facts read back from byte-built tables: what each header field says, per format; the
// warnings, each raised by one fixture and not by its sound twin; the code page of names that
// no header labels.
#include <QtTest>

#include <QTemporaryDir>

#include "DbfBuilder.h"
#include "xbase/DbfHeader.h"
#include "ParadoxBuilder.h"
#include "Table.h"
#include "XbaseIndexBuilder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies with an explicit length, so zero bytes, which fill much of a table header, do not end the
// data early.
QByteArray bytesOf(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Decodes as UTF-8, the form in which names and messages come out of the facts. Taking a view lets
// std::string members and literals pass through the same helper.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Writes the file and its companions into a fresh folder and opens it as a table. A .CDX or
// .MDX companion holds an index of one tag, so that it reads cleanly; the others are empty.
class Fixture {
public:
    // Writes the table and its companions, opens and closes it, and returns the facts read after
    // closing. Files from earlier calls stay in the folder, so a test that opens several tables
    // uses different base names, or one table's companions could be found for another. An empty
    // encoding leaves the choice of code page to the table.
    TableFacts open(const QString& name, const QByteArray& bytes,
                    const QStringList& companions = {}, const std::string& encoding = {}) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        // The QVERIFY macros return without a value and cannot be used in a function that returns
        // facts, so a failed write stops the program instead.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        // The data must be on its way to disk before the table opens the same path. The companions
        // are closed by their destructors at the end of each loop pass.
        file.close();
        for (const QString& companion : companions) {
            QFile other(m_folder.filePath(companion));
            const IndexTagShape tag{"CODE", "CODE", "", false, false, false};
            // The ending is compared with case, so a companion needs the upper-case .CDX or .MDX
            // to receive an index; any other name gives an empty file.
            const std::vector<std::uint8_t> index =
                companion.endsWith(".CDX")   ? buildCdx({tag}).bytes
                : companion.endsWith(".MDX") ? buildMdx("T", {tag})
                                             : std::vector<std::uint8_t>{};
            if (!other.open(QIODevice::WriteOnly) ||
                other.write(reinterpret_cast<const char*>(index.data()),
                            static_cast<qint64>(index.size())) != static_cast<qint64>(index.size()))
                qFatal("cannot write a companion file");
        }
        TTable table;
        // Set before opening, because the names are decoded while the table opens.
        table.setEncoding(encoding);
        table.setTableName(QFile::encodeName(path).toStdString());
        table.setActive(true);
        table.setActive(false);
        return table.Facts();
    }

private:
    QTemporaryDir m_folder;
};

// Keeps the order in which the warnings were raised, so a comparison with a whole list also
// catches extra warnings.
QStringList codesOf(const TableFacts& facts) {
    QStringList codes;
    for (const TableWarning& warning : facts.warnings) codes << text(warning.code);
    return codes;
}

// The names after decoding and after the renaming of duplicates, in column order.
QStringList namesOf(const TableFacts& facts) {
    QStringList names;
    for (const ColumnFacts& column : facts.columns) names << text(column.name);
    return names;
}

}  // namespace

// Builds tables byte by byte, opens them mostly through Fixture, and compares the TableFacts with
// the values put into the header. The groups cover header fields per format, column flags,
// warnings, the choice of code page and the next autoincrement value. The last of these uses
// tables from a corpus folder and skips those that are absent.
class TableFactsTest : public QObject {
    Q_OBJECT

private slots:
    void readsXbaseTableFacts_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("companions");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("headerLength");
        QTest::addColumn<int>("recordLength");
        QTest::addColumn<QString>("lastUpdate");
        QTest::addColumn<QString>("flags");  // structural index, memo, database; backlink
        using B = DbfBuilder;
        // The same two columns and two records for every version, so the expected lengths differ
        // by format alone. The record length is 26 in each row: 1 byte for the deletion mark, 20
        // for NAME and 5 for QTY.
        const auto two = [](std::uint8_t version) {
            return B()
                .version(version)
                .field("NAME", 'C', 20)
                .field("QTY", 'N', 5)
                .addRecord("x")
                .addRecord("y");
        };
        // The header length is 32 bytes, plus 32 for each of the two descriptors, plus 1 for the
        // terminator: 97.
        QTest::newRow("dBASE III") << bytesOf(two(B::DBase3).build()) << QStringList{} << "dBASE"
                                   << "dBASE III" << 97 << 26 << "2024-01-01"
                                   << "000 -";
        // The version byte is the same as in the row above. Here the index flag and the T.CDX
        // beside the table turn the family into FoxPro.
        QTest::newRow("dBASE III with a FoxPro index beside it")
            << bytesOf(two(B::DBase3).tableFlags(0x01).build()) << QStringList{"T.CDX"} << "FoxPro"
            << "FoxPro 2.x" << 97 << 26 << "2024-01-01"
            << "100 -";
        // The flags come from the table flag byte, not from the version: 0x01 sets the index digit
        // alone, although the version speaks of a memo. Year 99 is read as 1999.
        QTest::newRow("dBASE IV with memo and production index")
            << bytesOf(two(B::DBase4Memo).tableFlags(0x01).lastUpdate(99, 12, 31).build())
            << QStringList{"T.DBT", "T.MDX"} << "dBASE"
            << "dBASE IV with memo" << 97 << 26 << "1999-12-31"
            << "100 -";
        // A small year byte such as 7 belongs to the century after 1999, so it reads as 2007.
        QTest::newRow("two-digit year after 2000")
            << bytesOf(two(B::DBase3).lastUpdate(7, 2, 28).build()) << QStringList{} << "dBASE"
            << "dBASE III" << 97 << 26 << "2007-02-28"
            << "000 -";
        // The year byte 124 stands for 2024, a leap year, but even then February has no 30th. The
        // facts must hold no date at all, not one shifted into March.
        QTest::newRow("not a real date")
            << bytesOf(two(B::DBase3).lastUpdate(124, 2, 30).build()) << QStringList{} << "dBASE"
            << "dBASE III" << 97 << 26 << ""
            << "000 -";
        // Level 7 has a 68-byte header start and 48-byte descriptors: 68 + 2 * 48 + 1 = 165.
        QTest::newRow("level 7") << bytesOf(two(B::Level7).build()) << QStringList{} << "dBASE"
                                 << "dBASE level 7" << 165 << 26 << "2024-01-01"
                                 << "000 -";
        QTest::newRow("FoxPro 2 with memo") << bytesOf(two(B::FoxPro2Memo).tableFlags(0x02).build())
                                            << QStringList{"T.FPT"} << "FoxPro"
                                            << "FoxPro 2.x with memo" << 97 << 26 << "2024-01-01"
                                            << "010 -";
        // Visual FoxPro adds 263 bytes for the backlink after the terminator: 97 + 263 = 360. Flag
        // byte 0x07 sets all three digits.
        QTest::newRow("Visual FoxPro in a database")
            << bytesOf(two(B::VisualFoxProAutoInc).tableFlags(0x07).database("shop.dbc").build())
            << QStringList{"T.FPT", "T.CDX"} << "Visual FoxPro"
            << "Visual FoxPro with autoincrement" << 360 << 26 << "2024-01-01"
            << "111 shop.dbc";
        // The header has a fixed size, 8 bytes plus room for 32 descriptors of 16 bytes plus 1, so
        // 521 whatever the number of columns. It has no flag byte, which is why the facts carry no
        // xbase part and the row expects "none".
        QTest::newRow("dBASE II") << bytesOf(two(B::DBase2).lastUpdate(84, 6, 30).build())
                                  << QStringList{} << "dBASE II"
                                  << "dBASE II" << 521 << 26 << "1984-06-30"
                                  << "none";
    }
    void readsXbaseTableFacts() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, companions);
        QFETCH(QString, family);
        QFETCH(QString, version);
        QFETCH(int, headerLength);
        QFETCH(int, recordLength);
        QFETCH(QString, lastUpdate);
        QFETCH(QString, flags);
        Fixture fixture;
        const TableFacts facts = fixture.open("T.DBF", file, companions);
        QCOMPARE(facts.format, TableFormat::Xbase);
        QCOMPARE(text(facts.family), family);
        QCOMPARE(text(facts.version), version);
        // The version code must be the raw first byte of the file, even where the companions
        // change the family's name.
        QCOMPARE(facts.versionCode, static_cast<std::uint8_t>(file.at(0)));
        QCOMPARE(facts.headerLength, std::uint64_t(headerLength));
        QCOMPARE(facts.recordLength, std::uint64_t(recordLength));
        QCOMPARE(facts.recordCount, std::uint64_t{2});
        QCOMPARE(facts.fileSize, std::uint64_t(file.size()));
        // A missing date and an empty expectation meet here as the same empty text.
        QCOMPARE(text(facts.lastUpdate.value_or("")), lastUpdate);
        // Stays "none" when the xbase part is absent, which sets that case apart from flags that
        // are present but all zero, shown as "000 -".
        QString got = "none";
        if (facts.xbase) {
            got = QString("%1%2%3 %4")
                      .arg(int(facts.xbase->structuralIndex))
                      .arg(int(facts.xbase->memo))
                      .arg(int(facts.xbase->databaseContainer))
                      .arg(facts.xbase->backlink ? text(*facts.xbase->backlink) : "-");
        }
        QCOMPARE(got, flags);
        // The database its backlink names is not beside it: that alone is amiss.
        const QStringList warnings =
            facts.database ? QStringList{"database-missing"} : QStringList{};
        // The whole list is compared, so a warning of any other kind on these sound tables fails
        // the row.
        QCOMPARE(codesOf(facts), warnings);
    }

    void readsParadoxTableFacts_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lastUpdate");
        QTest::addColumn<QString>("sortOrder");
        using P = ParadoxBuilder;
        // The builder is given an update time for every version, yet 3.0 and 3.5 expect neither a
        // date nor a sort order. The reader must leave them empty for these versions instead of
        // taking other bytes for them.
        QTest::newRow("3.0") << int(P::Version30) << "Paradox 3.0"
                             << ""
                             << "";
        QTest::newRow("3.5") << int(P::Version35) << "Paradox 3.5"
                             << ""
                             << "";
        QTest::newRow("4") << int(P::Version4) << "Paradox 4.x"
                           << "2020-06-23"
                           << "ascii";
        QTest::newRow("5") << int(P::Version5) << "Paradox 5.0"
                           << "2020-06-23"
                           << "ascii";
        QTest::newRow("7") << int(P::Version7) << "Paradox 7"
                           << "2020-06-23"
                           << "ascii";
    }
    void readsParadoxTableFacts() {
        QFETCH(int, version);
        QFETCH(QString, name);
        QFETCH(QString, lastUpdate);
        QFETCH(QString, sortOrder);
        // Each property gets its own value, such as 7 records, 3 blocks and 1 key field, so a
        // reader that mixes up two header fields is likely to be noticed.
        const Bytes bytes = ParadoxBuilder()
                                .version(static_cast<std::uint8_t>(version))
                                .fileType(ParadoxBuilder::KeyedTable)
                                .tableName("resttemp.DB")
                                .field(ParadoxBuilder::Long, 4, "Id")
                                .field(ParadoxBuilder::AutoIncrement, 4, "Counter")
                                .field(ParadoxBuilder::Alpha, 20, "Name")
                                .keyFieldCount(1)
                                .recordCount(7)
                                .autoIncrement(8)
                                .writeProtected(true)
                                .updateTime(1592946014)  // 2020-06-23 21:00:14 UTC
                                .dataBlocks(3, 4)
                                .build();
        Fixture fixture;
        const TableFacts facts = fixture.open("T.DB", bytesOf(bytes));
        QCOMPARE(facts.format, TableFormat::Paradox);
        QCOMPARE(text(facts.version), name);
        QCOMPARE(facts.versionCode, std::uint32_t(version));
        QCOMPARE(facts.recordCount, std::uint64_t{7});
        // The sum of the column sizes, 4 + 4 + 20; Paradox records have no deletion mark.
        QCOMPARE(facts.recordLength, std::uint64_t{28});
        // Three blocks of 4096 bytes follow the header, so the file is 12288 bytes longer than the
        // header length.
        QCOMPARE(facts.fileSize, facts.headerLength + 3 * 4096);
        QCOMPARE(text(facts.lastUpdate.value_or("")), lastUpdate);
        QVERIFY(facts.paradox);
        QCOMPARE(facts.paradox->fileType, std::uint8_t{0});
        QCOMPARE(facts.paradox->blockSize, std::uint32_t{4096});
        QCOMPARE(facts.paradox->blocksUsed, std::uint32_t{3});
        QCOMPARE(facts.paradox->keyFieldCount, std::uint32_t{1});
        // The header keeps the last value used.
        QCOMPARE(facts.paradox->autoIncrementNext, std::int64_t{9});
        QVERIFY(facts.paradox->writeProtected);
        QCOMPARE(text(facts.paradox->sortOrder), sortOrder);
        QCOMPARE(text(facts.paradox->tableName), "resttemp.DB");
        QCOMPARE(namesOf(facts), (QStringList{"Id", "Counter", "Name"}));
        // A key field count of 1 marks the first column and no other, since key fields come first
        // in a Paradox table.
        QCOMPARE(facts.columns[0].key, true);
        QCOMPARE(facts.columns[1].key, false);
        // The stored 8 becomes 9 as the next value, with a step of 1, and the column must agree
        // with the table-wide fact above.
        QCOMPARE(facts.columns[1].autoIncrement, (AutoIncrementFacts{9, 1}));
        QCOMPARE(text(facts.columns[2].nativeTypeName), "Alpha");
        QCOMPARE(facts.columns[2].nativeType, ParadoxBuilder::Alpha);
        // With every part of the header consistent, no warning may appear; the codes are printed
        // if one does.
        QVERIFY2(facts.warnings.empty(), qPrintable(codesOf(facts).join(", ")));
    }

    // Opens three tables in one folder under the names V, S and F, so that one table's memo file
    // does not count as another's companion.
    void readsColumnFlags() {
        using B = DbfBuilder;
        // The descriptor bytes patch the column added just before them. From offset 19 come four
        // little-endian bytes for the next value, 0x2A = 42, and then the step, 5.
        const Bytes visualFoxPro = B().version(B::VisualFoxProAutoInc)
                                       .field("ID", 'I', 4, 0, B::AutoIncrement)
                                       .descriptorBytes(19, {0x2A, 0, 0, 0, 5})
                                       .field("NOTE", 'M', 4, 0, B::Nullable | B::BinaryColumn)
                                       .field("_NullFlags", '0', 1, 0, 0x05)
                                       .build();
        Fixture fixture;
        const TableFacts vfp = fixture.open("V.DBF", bytesOf(visualFoxPro), {"V.FPT"});
        QCOMPARE(namesOf(vfp), (QStringList{"ID", "NOTE", "_NullFlags"}));
        QCOMPARE(vfp.columns[0].autoIncrement, (AutoIncrementFacts{42, 5}));
        // Visual FoxPro records whether a column takes nulls, so an unset flag is a definite "no"
        // and not an unknown.
        QCOMPARE(vfp.columns[0].nullable, std::optional<bool>(false));
        QCOMPARE(vfp.columns[1].nullable, std::optional<bool>(true));
        QVERIFY(vfp.columns[1].binary);
        // The flag bits must be told apart: NOTE is nullable and binary without being a system
        // column, while 0x05 on _NullFlags includes the system bit 0x01.
        QVERIFY(!vfp.columns[1].system);
        QVERIFY(vfp.columns[2].system);
        QCOMPARE(text(vfp.columns[2].nativeTypeName), "Null flags");

        // The patch starts at descriptor byte 37 with the index mark. The 17 is its sixth byte and
        // so lands at byte 42, where level 7 keeps the next autoincrement value in little-endian
        // order.
        const Bytes level7 = B().version(B::Level7)
                                 .field("KEY", '+', 4)
                                 .descriptorBytes(37, {0x01, 0, 0, 0, 0, 17, 0, 0, 0})
                                 .field("Name", 'C', 10)
                                 .build();
        const TableFacts seven = fixture.open("S.DBF", bytesOf(level7));
        // Unlike Paradox, level 7 stores the next value itself, so 17 is taken over without adding
        // one.
        QCOMPARE(seven.columns[0].autoIncrement, (AutoIncrementFacts{17, 1}));
        QVERIFY(seven.columns[0].indexed);
        QVERIFY(!seven.columns[1].indexed);
        // An empty optional, not false: nothing is known about nulls in this column, and callers
        // have to keep the two apart.
        QCOMPARE(seven.columns[1].nullable, std::optional<bool>());

        // In the 32-byte descriptor the index mark is the last byte, at offset 31, and not at
        // level 7's offset 37.
        const Bytes dBase4 =
            B().version(B::DBase4Memo).field("CODE", 'C', 5).descriptorBytes(31, {0x01}).build();
        const TableFacts four = fixture.open("F.DBF", bytesOf(dBase4), {"F.DBT"});
        QVERIFY(four.columns[0].indexed);
        QCOMPARE(four.columns[0].nativeType, std::uint8_t{'C'});
        QCOMPARE(four.columns[0].length, std::uint16_t{5});
    }

    void warnsOnlyWhereTheTableIsDamaged_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("companions");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("raised");
        QTest::addColumn<QString>("message");  // a fragment, where it says something to check
        using B = DbfBuilder;
        using P = ParadoxBuilder;
        // Its sound lengths are the base for the numbers below: records of 1 + 4 + 3 = 8 bytes and
        // a header of 32 + 2 * 32 + 1 = 97 bytes.
        const auto table = [] { return B().field("CODE", 'C', 4).field("QTY", 'N', 3); };
        const auto paradox = [] { return P().field(P::Alpha, 10, "Name").dataBlocks(1); };
        // An empty message fragment is contained in any text, so a row without one checks the code
        // alone.
        const auto row = [](const char* title, const char* file, const Bytes& bytes,
                            const QStringList& companions, const char* code, bool raised,
                            const char* message = "") {
            QTest::newRow(title) << file << bytesOf(bytes) << companions << code << raised
                                 << message;
        };
        row("record length off", "T.DBF", table().recordLength(9).build(), {},
            "record-length-mismatch", true, "record length 9 differs from the 8 bytes");
        row("record length sound", "T.DBF", table().build(), {}, "record-length-mismatch", false);
        // The one column is 10 bytes wide, so a record size of 11 cannot be right.
        row("Paradox record size off", "T.DB", paradox().recordSize(11).build(), {},
            "record-length-mismatch", true, "record size 11");
        row("Paradox record size sound", "T.DB", paradox().build(), {}, "record-length-mismatch",
            false);
        // Five bytes after the terminator make 97 + 5 = 102, more than the format accounts for.
        row("header length beyond the descriptors", "T.DBF",
            table().headerTail({0, 0, 0, 0, 0}).build(), {}, "header-length-mismatch", true,
            "header length 102 differs from the 97 bytes the 2 field descriptors need");
        // A single byte of padding, giving 98, is tolerated.
        row("header length with one pad byte", "T.DBF", table().headerTail({0}).build(), {},
            "header-length-mismatch", false);
        row("no terminator", "T.DBF", table().terminator(false).build(), {}, "no-terminator", true);
        row("terminator", "T.DBF", table().build(), {}, "no-terminator", false);
        // Names that differ in case alone count as repeated. The message numbers columns from 1
        // and gives both the stored name and the one shown.
        row("duplicate name", "T.DBF", B().field("CODE", 'C', 4).field("code", 'C', 4).build(), {},
            "duplicate-name", true,
            "column 2 \"code\" repeats an earlier name and is shown as "
            "\"code_1\"");
        row("unique names", "T.DBF", table().build(), {}, "duplicate-name", false);
        // The message shows an unknown dBASE type as a letter, but a Paradox type, in the next
        // row, as a hexadecimal code.
        row("unknown type letter", "T.DBF", B().field("ODD", '7', 4).build(), {}, "unknown-type",
            true, "column 1 \"ODD\" has the unknown type letter '7'");
        row("unknown type code", "T.DB", P().field(0x07, 4, "Odd").build(), {}, "unknown-type",
            true, "unknown type code 0x07");
        row("known type", "T.DBF", table().build(), {}, "unknown-type", false);
        // Byte 0x81 has no character in CP1252, which language driver 0x03 selects, whereas 0xE9
        // in the following row is é.
        row("byte undefined in the code page", "T.DBF",
            B().languageDriver(0x03).field("A\x81", 'C', 4).build(), {}, "invalid-name-bytes", true,
            "not valid in CP1252");
        row("bytes of the code page", "T.DBF",
            B().languageDriver(0x03).field("A\xE9", 'C', 4).build(), {}, "invalid-name-bytes",
            false);
        // Windows-1255 has its right-to-left mark at 0xFE: a mark that is shown replaced, yet
        // belongs to the code page.
        row("right-to-left mark of the code page", "T.DBF",
            B().languageDriver(0x7D).field("\xF9\xFE\xED", 'C', 4).build(), {},
            "invalid-name-bytes", false);
        row("dBASE memo file missing", "T.DBF",
            B().version(B::DBase3Memo).field("NOTE", 'M', 10).build(), {}, "memo-missing", true,
            "no .dbt file");
        // The base name and the ending both differ in case from the table's, and the memo file
        // must still be found.
        row("dBASE memo file in another case", "T.dbf",
            B().version(B::DBase3Memo).field("NOTE", 'M', 10).build(), {"t.DBT"}, "memo-missing",
            false);
        // No memo column is declared here, so the table flag by itself is enough to make the memo
        // file expected.
        row("FoxPro memo flag, .fpt missing", "T.DBF",
            B().version(B::VisualFoxPro).tableFlags(0x02).field("N", 'I', 4).build(), {},
            "memo-missing", true, "no .fpt file");
        row("Paradox memo file missing", "T.DB", P().field(P::Memo, 20, "Note").build(), {},
            "memo-missing", true, "no .mb file");
        row("Paradox memo file there", "T.DB", P().field(P::Memo, 20, "Note").build(), {"T.MB"},
            "memo-missing", false);
        // Ten records need 97 + 10 * 8 = 177 bytes, but the data ends after two. The message gives
        // both the claim and what is really there.
        row("fewer records than the header says", "T.DBF",
            table().addRecord("a").addRecord("b").recordCount(10).build(), {}, "file-truncated",
            true,
            "shorter than the header and 10 records of 8 bytes need 177; 2 whole records fit");
        row("records as the header says", "T.DBF", table().addRecord("a").addRecord("b").build(),
            {}, "file-truncated", false);
        row("Paradox blocks all there", "T.DB", paradox().dataBlocks(2).build(), {},
            "file-truncated", false);
        // One record needs 97 + 8 = 105 bytes. A single end-of-file mark beyond that is normal, as
        // the next row shows; a second one makes the file too long.
        row("more than an end-of-file mark", "T.DBF",
            table().addRecord("a").trailer({0x1A, 0x1A}).build(), {}, "file-too-long", true,
            "longer than the header and 1 records of 8 bytes need 105");
        row("one end-of-file mark", "T.DBF", table().addRecord("a").build(), {}, "file-too-long",
            false);
    }
    void warnsOnlyWhereTheTableIsDamaged() {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, companions);
        QFETCH(QString, code);
        QFETCH(bool, raised);
        QFETCH(QString, message);
        Fixture fixture;
        const TableFacts facts = fixture.open(name, file, companions);
        // Only the row's own code is looked for, since a damaged fixture may well raise other
        // warnings too.
        QCOMPARE(codesOf(facts).contains(code), raised);
        // Where the code is not expected, the line above has already made sure that it is absent,
        // and the loop finds nothing to check.
        for (const TableWarning& warning : facts.warnings) {
            if (text(warning.code) == code)
                QVERIFY2(text(warning.message).contains(message), warning.message.c_str());
        }
    }

    // A Paradox file cut inside its data blocks, and one with bytes after them.
    void warnsWhenParadoxBlocksDoNotFit() {
        // Built once and then cut or extended, so both files have the same header claiming three
        // blocks.
        QByteArray file = bytesOf(
            ParadoxBuilder().field(ParadoxBuilder::Alpha, 10, "Name").dataBlocks(3).build());
        Fixture fixture;
        // Taking 3000 bytes off the end removes the last block and part of the one before it, so
        // one whole block is left.
        const TableFacts cut = fixture.open("C.DB", file.left(file.size() - 3000));
        QCOMPARE(codesOf(cut), QStringList{"file-truncated"});
        QVERIFY(text(cut.warnings[0].message).contains("1 whole data blocks fit"));
        // Five zero bytes are less than a block, yet they must be reported and not taken for
        // padding.
        const TableFacts longer = fixture.open("L.DB", file + QByteArray(5, '\0'));
        QCOMPARE(codesOf(longer), QStringList{"file-too-long"});
    }

    void choosesTheCodePageOfUnlabelledNames_data() {
        QTest::addColumn<QByteArrayList>("stored");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("source");
        // Two bytes make one character here, so the four characters of the first name come from
        // eight bytes. Names as short as these are all that the detection has to go on.
        QTest::newRow("Big5") << QByteArrayList{"\xAF\x62\xA5\x44\xA9\x6D\xA6\x57",
                                                "\xB9\x71\xB8\xDC", "\xA6\x61\xA7\x7D",
                                                "\xBD\x73\xB8\xB9"}
                              << QStringList{"畜主姓名", "電話", "地址", "編號"} << "BIG5"
                              << "detected";
        QTest::newRow("GBK") << QByteArrayList{"\xBF\xCD\xBB\xA7\xC3\xFB\xB3\xC6",
                                               "\xC1\xAA\xCF\xB5\xB5\xE7\xBB\xB0",
                                               "\xB5\xD8\xD6\xB7"}
                             << QStringList{"客户名称", "联系电话", "地址"} << "GB18030"
                             << "detected";
        QTest::newRow("Shift_JIS")
            << QByteArrayList{"\x8E\x81\x96\xBC", "\x93\x64\x98\x62\x94\xD4\x8D\x86",
                              "\x8F\x5A\x8F\x8A"}
            << QStringList{"氏名", "電話番号", "住所"} << "SHIFT_JIS"
            << "detected";
        // This name is 17 bytes long, more than the 10 characters a classic dBASE descriptor can
        // hold, so the test needs a format with longer names.
        QTest::newRow("cp866") << QByteArrayList{"\x88\xAD\xA2\xA5\xAD\xE2\xA0\xE0\xAD\xEB\xA9 "
                                                 "\xAD\xAE\xAC\xA5\xE0"}
                               << QStringList{"Инвентарный номер"} << "IBM866" << "detected";
        QTest::newRow("cp1251") << QByteArrayList{"\xC8\xEC\xFF", "\xD4\xE0\xEC\xE8\xEB\xE8\xFF",
                                                  "\xC0\xE4\xF0\xE5\xF1"}
                                << QStringList{"Имя", "Фамилия", "Адрес"} << "WINDOWS-1251"
                                << "detected";
        // The a and c after a byte escape are written as \x61 and \x63 because a hexadecimal
        // escape takes in every hex digit that follows; a plain letter there would become part of
        // the number.
        QTest::newRow("cp1250") << QByteArrayList{"W\xB3\x61\x9C\x63iciel", "Miejscowo\x9C\xE6",
                                                  "Ulica"}
                                << QStringList{"Właściciel", "Miejscowość", "Ulica"}
                                << "WINDOWS-1250"
                                << "detected";
        // A sibling DOS code page that reads these names the same way is a right answer too.
        QTest::newRow("cp437 accents") << QByteArrayList{"Num\x82ro", "Pr\x82nom", "Adresse"}
                                       << QStringList{"Numéro", "Prénom", "Adresse"} << "IBM852"
                                       << "detected";
        // One accented letter in a short name is thin evidence, so the outcome is the default code
        // page, reported as "fallback" and not as "detected".
        QTest::newRow("short Western names") << QByteArrayList{"Mari\xE9", "Ville", "R\xE9gion"}
                                             << QStringList{"Marié", "Ville", "Région"} << "CP1252"
                                             << "fallback";
        QTest::newRow("Western names a detector misreads")
            << QByteArrayList{"\xD1\x61nd\xFA", "Fu\xDFnote", "Ano"}
            << QStringList{"Ñandú", "Fußnote", "Ano"} << "CP1252"
            << "fallback";
        // Plain ASCII reads the same in the code pages in question, so there is nothing to detect
        // and the default is named.
        QTest::newRow("ASCII") << QByteArrayList{"CODE", "NAME"} << QStringList{"CODE", "NAME"}
                               << "CP1252"
                               << "fallback";
        // Valid UTF-8 beyond ASCII is recognised as such and has a source of its own, apart from
        // the statistical detection.
        QTest::newRow("UTF-8") << QByteArrayList{"Имя", "Größe"} << QStringList{"Имя", "Größe"}
                               << "UTF-8"
                               << "utf8";
    }
    void choosesTheCodePageOfUnlabelledNames() {
        QFETCH(QByteArrayList, stored);
        QFETCH(QStringList, names);
        QFETCH(QString, codePage);
        QFETCH(QString, source);
        // Level 7 takes long names, and clearing the driver name removes the label that would
        // otherwise settle the code page before the names are examined.
        DbfBuilder dbf = DbfBuilder().version(DbfBuilder::Level7).driverName("");
        ParadoxBuilder paradox = ParadoxBuilder().version(ParadoxBuilder::Version35);
        // Both builders get the same bytes in the same order, so the two formats must arrive at
        // the same answer from the same evidence.
        for (const QByteArray& name : stored) {
            dbf.field(name.toStdString(), 'C', 10);
            paradox.field(ParadoxBuilder::Alpha, 10, name.toStdString());
        }
        Fixture fixture;
        // Both files may share the folder and base name, as neither has a memo column or other
        // need of a companion.
        for (const auto& [file, bytes] :
             {std::pair{"T.DBF", dbf.build()}, std::pair{"T.DB", paradox.build()}}) {
            const TableFacts facts = fixture.open(file, bytesOf(bytes));
            QCOMPARE(namesOf(facts), names);
            QCOMPARE(text(facts.codePage.name), codePage);
            QCOMPARE(text(codePageSourceName(facts.codePage.source)), source);
        }
    }

    void takesTheCodePageFromWhereTheTableSaysIt_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("companions");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("source");
        using B = DbfBuilder;
        // In CP866 these three bytes read "Имя"; in another code page they give other characters,
        // so the name itself shows which one was used.
        const auto cyrillic = [] { return B().version(B::Level7).field("\x88\xAC\xEF", 'C', 5); };
        // The driver name is cleared so that the language driver byte is the one label left to
        // decide.
        QTest::newRow("language driver")
            << bytesOf(cyrillic().driverName("").languageDriver(0x26).build()) << QStringList{}
            << ""
            << "Имя"
            << "CP866"
            << "languageDriver";
        QTest::newRow("driver name")
            << bytesOf(cyrillic().driverName("DB866RU0").build()) << QStringList{} << ""
            << "Имя"
            << "CP866"
            << "driverName";
        // The driver name still says 866, but the option wins. Under CP1251 the same bytes 0x88,
        // 0xAC and 0xEF read "€¬п", so the result is wrong text on purpose: the user's choice is
        // followed to the letter.
        QTest::newRow("option over everything")
            << bytesOf(cyrillic().driverName("DB866RU0").build()) << QStringList{} << "CP1251"
            << "€¬п"
            << "CP1251"
            << "option";
        // Paradox states the code page as a number in its header, so no driver name has to be
        // translated.
        QTest::newRow("Paradox code page")
            << bytesOf(ParadoxBuilder()
                           .codePage(866)
                           .field(ParadoxBuilder::Alpha, 5, "\x88\xAC\xEF")
                           .build())
            << QStringList{} << ""
            << "Имя"
            << "CP866"
            << "paradoxCodePage";
    }
    void takesTheCodePageFromWhereTheTableSaysIt() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, companions);
        QFETCH(QString, encoding);
        QFETCH(QString, name);
        QFETCH(QString, codePage);
        QFETCH(QString, source);
        Fixture fixture;
        // Tells the formats apart by the first byte, which works because the rows are level 7 or
        // Paradox only. The Paradox file starts with the low byte of its record size, 5 here,
        // which is not the level 7 version byte. A new row in another dBASE version would be given
        // the wrong extension.
        const bool paradox = static_cast<std::uint8_t>(file.at(0)) != DbfBuilder::Level7;
        const TableFacts facts =
            fixture.open(paradox ? "T.DB" : "T.DBF", file, companions, encoding.toStdString());
        QCOMPARE(namesOf(facts), QStringList{name});
        QCOMPARE(text(facts.codePage.name), codePage);
        QCOMPARE(text(codePageSourceName(facts.codePage.source)), source);
    }

    // The header and the .CPG file contradict each other: driver 0x26 means CP866, but the name's
    // bytes read "Имя" only in code page 1251, which the .CPG file gives.
    void cpgFileComesFirst() {
        QTemporaryDir folder;
        const QString path = folder.filePath("T.dbf");
        DbfBuilder()
            .languageDriver(0x26)
            .field("\xC8\xEC\xFF", 'C', 5)
            .writeTo(QFile::encodeName(path).toStdString());
        // The name differs from the table's in the case of both base name and ending, so the
        // lookup has to ignore case.
        QFile cpg(folder.filePath("t.CPG"));
        QVERIFY(cpg.open(QIODevice::WriteOnly));
        // The word before the number and the line end after it must not keep the code page from
        // being recognised.
        cpg.write("ANSI 1251\r\n");
        cpg.close();
        TTable table;
        table.setTableName(QFile::encodeName(path).toStdString());
        table.setActive(true);
        table.setActive(false);
        QCOMPARE(namesOf(table.Facts()), QStringList{"Имя"});
        QCOMPARE(table.Facts().codePage.source, CodePageSource::Cpg);
        // The facts give the file's name as it stands in the folder, not one put together from the
        // table's name.
        QCOMPARE(text(table.Facts().files.cpg.value_or("")), "t.CPG");
    }

    // Real tables whose data can be read: the next value is the largest key in the data plus
    // one (Paradox keeps the last value used, dBASE level 7 the next one, at descriptor byte 42).
    void readsTheNextAutoIncrementOfRealTables_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<qlonglong>("next");
        // Each row names the table, the zero-based autoincrement column and the next value. Here
        // the largest key in the data is 2, so 3 is expected.
        QTest::newRow("Paradox fmemo") << "companions/paradoxdriver/fields/fmemo.db" << 0 << 3LL;
        QTest::newRow("Paradox graphic240")
            << "companions/paradoxdriver/fields/graphic240.db" << 0 << 2LL;
        QTest::newRow("Paradox long") << "companions/paradoxdriver/fields/long.db" << 0 << 4LL;
        QTest::newRow("Paradox memo") << "px/leonhad/fields/memo.db" << 0 << 3LL;
        QTest::newRow("Paradox MEMBRE") << "px/teverett/MEMBRE.DB" << 0 << 31LL;
        QTest::newRow("level 7 ids 1..10") << "dbf/infused_dbase_8c.dbf" << 0 << 11LL;
        QTest::newRow("level 7 ids 1..12") << "dbf/javadbf_inventory.dbf" << 0 << 13LL;
        // The column is the seventh one, and its ids start at 0, so the next value 3 follows from
        // the largest id, 2, and also equals the number of ids.
        QTest::newRow("level 7 ids 0..2") << "dbf/phpxbase_dBaseVII.dbf" << 6 << 3LL;
    }
    void readsTheNextAutoIncrementOfRealTables() {
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(qlonglong, next);
        // The macro must be a string literal, since it is joined with the slash at compile time.
        const QString path = QStringLiteral(TABULIX_CORPUS "/") + table;
        if (!QFile::exists(path))
            QSKIP("a table of the shared corpus only");
        TTable opened;
        opened.setTableName(QFile::encodeName(path).toStdString());
        opened.setActive(true);
        // A reference into the table's own facts, valid here because the table stays alive and is
        // not opened again.
        const auto& columns = opened.Facts().columns;
        // Checked before indexing, because reading past the end of the vector would be undefined
        // behaviour and not a failed test.
        QVERIFY(column < static_cast<int>(columns.size()));
        const auto& autoIncrement = columns[static_cast<std::size_t>(column)].autoIncrement;
        // Makes sure that there is a value before the next line dereferences the optional.
        QVERIFY(autoIncrement);
        QCOMPARE(autoIncrement->next, next);
    }

    // Facts describe the last successful open: they remain after closing, and a later attempt that
    // fails does not replace or empty them.
    void factsOutliveTheOpenAndAFailedOne() {
        Fixture fixture;
        TTable table;
        QTemporaryDir folder;
        const std::string good = QFile::encodeName(folder.filePath("G.DBF")).toStdString();
        DbfBuilder().field("A", 'C', 3).writeTo(good);
        table.setTableName(good);
        table.setActive(true);
        table.setActive(false);
        QCOMPARE(namesOf(table.Facts()), QStringList{"A"});
        QCOMPARE(table.Facts().path, good);
        // The name may change because the table is closed. The added ending is still .dbf, so the
        // name rule is met and the open fails because the file is missing.
        table.setTableName(good + ".missing.dbf");
        QVERIFY_THROWS_EXCEPTION(std::exception, table.setActive(true));
        // The path in the facts is still that of the table they describe, although TableName has
        // moved on to the missing one.
        QCOMPARE(table.Facts().path, good);
    }
};

// A QCoreApplication without a window system is enough for these tests.
QTEST_GUILESS_MAIN(TableFactsTest)
#include "tst_tablefacts.moc"
