// The dBASE/FoxPro header reader: type letters by family, names and code pages, damaged and
// lenient headers, truncation, and opening real files through the table component.
#include <QtTest>

#include "DbfBuilder.h"
#include "xbase/DbfHeader.h"
#include "EngineError.h"
#include "HeaderFacts.h"
#include "Table.h"
#include "TableFile.h"

namespace {

// Bytes with embedded NULs, as a name's junk after its end.
template <std::size_t N>
QByteArray raw(const char (&text)[N]) {
    // N counts the literal's closing NUL, so N - 1 drops that one byte and keeps the NULs inside:
    // raw("K_VORZ\0ILE") gives 10 bytes. Building the array from a plain char pointer would stop
    // at the first NUL and give 6, and the junk these rows are about would be lost.
    return QByteArray(text, N - 1);
}

// Copies the built image into a QByteArray, because the vector dies on return and because
// QByteArray is the type the data tables use as a column.
QByteArray bytesOf(const DbfBuilder& builder) {
    const std::vector<std::uint8_t> bytes = builder.build();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// A view that owns nothing: the array passed in must outlive every use of the span. The callers
// here use it within the same call, and the field definitions come back by value.
std::span<const std::uint8_t> spanOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

std::vector<TFieldDef> readBytes(const QByteArray& file, const DbfOptions& options = {}) {
    // Passes the array's own length as the file size, so the bytes count as the whole file. Tests
    // where the two must differ call readDbfHeader directly or go through faultOf.
    return readDbfHeader(spanOf(file), static_cast<std::uint64_t>(file.size()), options);
}

QString describe(const TFieldDef& field) {
    // The first arg call fills %1 and %2 in one pass, and the next two fill the lowest marker
    // left, so Size lands in %3 and Precision in %4. For a BCD column Size is the number of
    // decimals and Precision the width, so N(12,2) reads "ftBCD 2 12".
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::fromStdString(field.Name),
             QString::fromLatin1(fieldTypeName(field.DataType).data(),
                                 static_cast<qsizetype>(fieldTypeName(field.DataType).size())))
        .arg(field.Size)
        .arg(field.Precision);
}

// Keeps the order of the columns, so comparing two of these lists checks their number and order as
// well as their contents.
QStringList describe(const std::vector<TFieldDef>& fields) {
    QStringList out;
    for (const TFieldDef& field : fields) out << describe(field);
    return out;
}

// Returns the fault text of an EngineError, or an empty string if the header was read. The
// expected faults are not empty, so a header wrongly accepted fails the startsWith check in
// refusesDamagedHeader. An exception of another type is not caught here and ends the test.
QString faultOf(const QByteArray& file, std::uint64_t fileSize) {
    try {
        (void)readDbfHeader(spanOf(file), fileSize, {});
    } catch (const EngineError& error) {
        return QString::fromStdString(error.fault());
    }
    return {};
}

// Uses Qt's own encoding for file names, so the engine gets the same bytes Qt used when it created
// the file.
std::string toPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Opens a table file through the table component and describes its columns.
QStringList openTable(const QString& path) {
    TTable table;
    table.setTableName(toPath(path));
    // The name must be set before this, since activating is what opens the file. The columns are
    // turned into strings while the table is still active, so the returned list does not depend on
    // it after it closes.
    table.setActive(true);
    const QStringList columns = describe(table.FieldDefs());
    table.setActive(false);
    return columns;
}

}  // namespace

// QtTest runs each slot here as a test; a slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row. Most tests build a file image in memory
// with DbfBuilder and compare the described columns with literal strings. The last three tests
// write real files into a temporary folder, because they check file lookup and reading from disk.
class DbfHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void mapsTypeLettersByFamily_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("column");
        using B = DbfBuilder;
        // Builds a table with a single column named F, which is why each expected string starts
        // with "F". The version byte picks the family, so one letter can be tried under several
        // families with nothing else changed.
        const auto one = [](std::uint8_t version, char type, std::uint8_t length,
                            std::uint8_t decimals = 0, std::uint8_t flags = 0) {
            return bytesOf(DbfBuilder().version(version).field("F", type, length, decimals, flags));
        };
        // Strings and variable bytes report their width as Size, and BCD reports decimals and
        // width; the other types are expected as "0 0" whatever length and decimals the descriptor
        // gives.
        QTest::newRow("C dBASE III") << one(B::DBase3, 'C', 10) << "F ftString 10 0";
        QTest::newRow("C dBASE II") << one(B::DBase2, 'C', 254) << "F ftString 254 0";
        QTest::newRow("C level 7") << one(B::Level7, 'C', 30) << "F ftString 30 0";
        QTest::newRow("C binary VFP")
            << one(B::VisualFoxPro, 'C', 20, 0, B::BinaryColumn) << "F ftString 20 0";
        // Decimals go to Size and width to Precision, the reverse of the order in the descriptor.
        // The F rows below also have a width and decimals, but they become ftFloat, which keeps
        // neither.
        QTest::newRow("N(12,2) is BCD") << one(B::DBase3, 'N', 12, 2) << "F ftBCD 2 12";
        QTest::newRow("N dBASE II") << one(B::DBase2, 'N', 8, 3) << "F ftBCD 3 8";
        QTest::newRow("N level 7") << one(B::Level7Memo, 'N', 20, 4) << "F ftBCD 4 20";
        QTest::newRow("N VFP") << one(B::VisualFoxPro, 'N', 20, 0) << "F ftBCD 0 20";
        // A numeric column of width 0 keeps its type and its decimals, unlike the C, V and Q
        // columns of width 0 at the end of this table, which become ftUnknown.
        QTest::newRow("N width 0 stays BCD") << one(B::DBase3, 'N', 0, 5) << "F ftBCD 5 0";
        QTest::newRow("F dBASE IV") << one(B::DBase4Memo, 'F', 20, 4) << "F ftFloat 0 0";
        QTest::newRow("F FoxPro") << one(B::FoxPro2Memo, 'F', 20, 2) << "F ftFloat 0 0";
        QTest::newRow("D") << one(B::DBase3, 'D', 8) << "F ftDate 0 0";
        QTest::newRow("D level 7") << one(B::Level7, 'D', 8) << "F ftDate 0 0";
        QTest::newRow("L") << one(B::DBase3, 'L', 1) << "F ftBoolean 0 0";
        QTest::newRow("L dBASE II") << one(B::DBase2, 'L', 1) << "F ftBoolean 0 0";
        QTest::newRow("M dBASE") << one(B::DBase3Memo, 'M', 10) << "F ftMemo 0 0";
        QTest::newRow("M VFP") << one(B::VisualFoxPro, 'M', 4) << "F ftMemo 0 0";
        QTest::newRow("G dBASE") << one(B::DBase4Memo, 'G', 10) << "F ftDBaseOle 0 0";
        QTest::newRow("G FoxPro") << one(B::FoxPro2Memo, 'G', 10) << "F ftDBaseOle 0 0";
        QTest::newRow("B dBASE 5") << one(B::DBase4Memo, 'B', 10) << "F ftBlob 0 0";
        QTest::newRow("B level 7") << one(B::Level7Memo, 'B', 10) << "F ftBlob 0 0";
        QTest::newRow("B FoxPro 2") << one(B::FoxPro2Memo, 'B', 10) << "F ftBlob 0 0";
        // The letter B depends on the family: a blob in dBASE and FoxPro 2, as in the three rows
        // above, but a double stored in the record in Visual FoxPro. Reading it by letter alone
        // would get one of the two groups wrong.
        QTest::newRow("B VFP is double") << one(B::VisualFoxPro, 'B', 8, 4) << "F ftFloat 0 0";
        QTest::newRow("B VFP 0x32") << one(B::VisualFoxProVarchar, 'B', 8) << "F ftFloat 0 0";
        QTest::newRow("P FoxPro") << one(B::FoxPro2Memo, 'P', 10) << "F ftGraphic 0 0";
        QTest::newRow("I level 7") << one(B::Level7, 'I', 4) << "F ftInteger 0 0";
        QTest::newRow("I VFP") << one(B::VisualFoxPro, 'I', 4, 0, B::Nullable) << "F ftInteger 0 0";
        QTest::newRow("I VFP autoinc")
            << one(B::VisualFoxProAutoInc, 'I', 4, 0, B::AutoIncrement) << "F ftAutoInc 0 0";
        QTest::newRow("I autoinc flag outside VFP")
            << one(B::DBase3, 'I', 4, 0, B::AutoIncrement) << "F ftInteger 0 0";
        QTest::newRow("+ level 7") << one(B::Level7Memo, '+', 4) << "F ftAutoInc 0 0";
        // The letter '+' means auto-increment by itself, whatever the version byte says, and its
        // odd length and decimals are ignored.
        QTest::newRow("+ in a dBASE III table") << one(B::DBase3, '+', 19, 5) << "F ftAutoInc 0 0";
        QTest::newRow("O level 7") << one(B::Level7, 'O', 8) << "F ftFloat 0 0";
        QTest::newRow("@ level 7") << one(B::Level7, '@', 8) << "F ftDateTime 0 0";
        QTest::newRow("T VFP") << one(B::VisualFoxPro, 'T', 8) << "F ftDateTime 0 0";
        QTest::newRow("Y VFP") << one(B::VisualFoxPro, 'Y', 8, 4) << "F ftCurrency 0 0";
        QTest::newRow("V VFP") << one(B::VisualFoxProVarchar, 'V', 10) << "F ftString 10 0";
        QTest::newRow("Q VFP") << one(B::VisualFoxProVarchar, 'Q', 10) << "F ftVarBytes 10 0";
        QTest::newRow("W VFP") << one(B::VisualFoxProVarchar, 'W', 4) << "F ftBlob 0 0";
        // A letter the reader does not know is no reason to refuse the table: the column stays in
        // the list as ftUnknown with no size, so the columns around it can still be read.
        QTest::newRow("unknown 7")
            << one(B::VisualFoxProAutoInc, '7', 8, 0, 0x14) << "F ftUnknown 0 0";
        QTest::newRow("unknown x") << one(B::DBase3, 'x', 5, 2) << "F ftUnknown 0 0";
        QTest::newRow("C width 0") << one(B::DBase3, 'C', 0) << "F ftUnknown 0 0";
        QTest::newRow("V width 0") << one(B::VisualFoxProVarchar, 'V', 0) << "F ftUnknown 0 0";
        QTest::newRow("Q width 0") << one(B::VisualFoxProVarchar, 'Q', 0) << "F ftUnknown 0 0";
    }
    void mapsTypeLettersByFamily() {
        QFETCH(QByteArray, file);
        QFETCH(QString, column);
        // Compares against a list of one, so a missing or extra column fails the row as well as a
        // wrong type.
        QCOMPARE(describe(readBytes(file)), QStringList{column});
    }

    // The companion-file rule makes a table FoxPro, but no letter reads differently for it.
    void foxProCompanionKeepsKinds() {
        // B is the letter at risk here: it is a blob in FoxPro 2 and a double in Visual FoxPro, so
        // taking the option to mean Visual FoxPro would turn PIC into ftFloat.
        const QByteArray file = bytesOf(DbfBuilder().field("PIC", 'B', 10).field("N", 'N', 5, 1));
        DbfOptions foxPro;
        foxPro.foxPro = true;
        QCOMPARE(describe(readBytes(file, foxPro)), describe(readBytes(file)));
    }

    // The decimal byte of a C column can be the high byte of its width. The record length decides:
    // one byte for the deletion mark plus the column widths must equal it. With 8 and 44 the plain
    // sum is 53, and with 44 + 256 = 300 it is 309.
    void characterWidthTakesDecimalByteOnlyWhenNeeded_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("columns");
        // 1 + 8 + 44 + 256 = 309 only adds up with the decimal byte as the high byte.
        const auto note = [](std::uint8_t version, std::uint16_t recordLength) {
            return bytesOf(DbfBuilder()
                               .version(version)
                               .field("ID", 'N', 8, 1)
                               .field("NOTE", 'C', 44, 1)
                               .recordLength(recordLength));
        };
        // In both results the ID column keeps its decimal as Size 1. Its decimal byte is also 1,
        // but it is numeric, so it never adds 256 to the width.
        const QStringList wide{"ID ftBCD 1 8", "NOTE ftString 300 0"};
        const QStringList narrow{"ID ftBCD 1 8", "NOTE ftString 44 0"};
        QTest::newRow("FoxPro 2") << note(DbfBuilder::FoxPro2Memo, 309) << wide;
        QTest::newRow("dBASE III") << note(DbfBuilder::DBase3, 309) << wide;
        QTest::newRow("VFP") << note(DbfBuilder::VisualFoxPro, 309) << wide;
        QTest::newRow("level 7") << note(DbfBuilder::Level7, 309) << wide;
        // The rule is not limited to one family: the same two columns and the same record length
        // give 300 in each of these five versions.
        QTest::newRow("dBASE II") << note(DbfBuilder::DBase2, 309) << wide;
        QTest::newRow("plain sum adds up") << note(DbfBuilder::FoxPro2Memo, 53) << narrow;
        // When neither sum matches the record length, the low byte alone is taken and the table is
        // still read, so a wrong record length cannot make a column 256 bytes too wide.
        QTest::newRow("neither adds up") << note(DbfBuilder::FoxPro2Memo, 400) << narrow;
        // Several columns can be wide at once: 16 + 4 * 256 = 1040 and 88 + 2 * 256 = 600, and
        // with the 8 bytes of ID and the deletion mark they make the stated 1649. The B column
        // shows that the reader still applies the Visual FoxPro meaning of the letter.
        QTest::newRow("several high bytes")
            << bytesOf(DbfBuilder()
                           .version(DbfBuilder::VisualFoxProAutoInc)
                           .field("NAME", 'C', 16, 4)
                           .field("PATH", 'C', 88, 2)
                           .field("ID", 'B', 8, 0, DbfBuilder::AutoIncrement)
                           .recordLength(1 + 1040 + 600 + 8))
            << QStringList{"NAME ftString 1040 0", "PATH ftString 600 0", "ID ftFloat 0 0"};
        // A low byte of 0 with a high byte of 1 gives 256, and 1 + 256 = 257 matches the record
        // length. The width must be settled before the check for width 0, or this column would end
        // up as ftUnknown.
        QTest::newRow("width 0 made wide")
            << bytesOf(DbfBuilder().field("C", 'C', 0, 1).recordLength(257))
            << QStringList{"C ftString 256 0"};
    }
    void characterWidthTakesDecimalByteOnlyWhenNeeded() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, columns);
        QCOMPARE(describe(readBytes(file)), columns);
    }

    // Columns the database keeps for itself must not show up among the user's columns. In Visual
    // FoxPro the system flag hides a column even if its type is an ordinary one, as HIDDEN shows.
    void hidesSystemColumns_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("columns");
        using B = DbfBuilder;
        QTest::newRow("VFP _NullFlags")
            << bytesOf(B().version(B::VisualFoxPro)
                           .field("NAME", 'C', 10, 0, B::Nullable)
                           .field("_NullFlags", '0', 1, 0, B::SystemColumn | B::BinaryColumn))
            << QStringList{"NAME ftString 10 0"};
        QTest::newRow("VFP system flag") << bytesOf(B().version(B::VisualFoxPro)
                                                        .field("HIDDEN", 'C', 5, 0, B::SystemColumn)
                                                        .field("SHOWN", 'C', 5))
                                         << QStringList{"SHOWN ftString 5 0"};
        // The version byte says dBASE III although the header carries a Visual FoxPro backlink.
        // The type '0' column is still left out, while the AutoIncrement flag on ID is not
        // honoured, so ID stays ftInteger.
        QTest::newRow("type 0 over VFP content")
            << bytesOf(B().version(B::DBase3)
                           .backlink(true)
                           .field("ID", 'I', 4, 0, B::AutoIncrement)
                           .field("_NullFlags", '0', 1, 0, B::SystemColumn | B::BinaryColumn))
            << QStringList{"ID ftInteger 0 0"};
        // In other families these flag bytes can hold leftovers, so they must not hide anything;
        // both columns are expected in full.
        QTest::newRow("junk flags outside VFP")
            << bytesOf(B().field("NUM", 'N', 6, 0, 0x17).field("CODE", 'C', 15, 0, 0x17))
            << QStringList{"NUM ftBCD 0 6", "CODE ftString 15 0"};
    }
    void hidesSystemColumns() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, columns);
        QCOMPARE(describe(readBytes(file)), columns);
    }

    void decodesNames_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("cpgCodePage");
        QTest::addColumn<QString>("name");
        using B = DbfBuilder;
        // Makes a table with one C column whose raw name bytes are given, along with the two
        // places a header can state its encoding. The default driver name would mean a Western
        // Windows page, yet the rows that are not level 7 show no effect from it.
        const auto named = [](std::uint8_t version, const QByteArray& name,
                              std::uint8_t languageDriver = 0,
                              const std::string& driverName = "DBWINUS0") {
            return bytesOf(B().version(version)
                               .languageDriver(languageDriver)
                               .driverName(driverName)
                               .field(name.toStdString(), 'C', 10));
        };
        // The bytes CF D0 C8 are ПРИ in code page 1251 but ÏÐÈ in 1252, so a wrong choice of page
        // shows at once. Several rows below use the same bytes for that reason.
        QTest::newRow("cp1251 byte 29")
            << named(B::VisualFoxPro, "\xCF\xD0\xC8", 0xC9) << 0 << QStringLiteral("ПРИ");
        QTest::newRow("GBK byte 29") << named(B::VisualFoxPro, "\xC9\xE8\xBC\xC6\xB1\xE0", 0x7A)
                                     << 0 << QStringLiteral("设计编");
        QTest::newRow("cp852 byte 29")
            << named(B::DBase3, "\x9D\xA2\x64\xAB", 0x64) << 0 << QStringLiteral("Łódź");
        // Byte 29 set to 0x03 means Windows-1252 and would give ÏÐÈ; the .cpg code page is asked
        // first and wins.
        QTest::newRow(".cpg before byte 29")
            << named(B::DBase3, "\xCF\xD0\xC8", 0x03) << 1251 << QStringLiteral("ПРИ");
        // The .cpg page also wins over the level 7 driver name. Decoded as 866, these bytes would
        // come out as box-drawing characters.
        QTest::newRow(".cpg before driver name")
            << named(B::Level7, "\xCF\xD0\xC8", 0, "DB866RU0") << 1251 << QStringLiteral("ПРИ");
        // In a level 7 table the driver name comes before byte 29: 98 80 90 is ШАР in 866, while
        // 0xC9 in byte 29 would have selected 1251.
        QTest::newRow("level 7 DB866")
            << named(B::Level7, "\x98\x80\x90", 0xC9, "DB866RU0") << 0 << QStringLiteral("ШАР");
        // The literal is split because a \x escape takes in every hex digit that follows: "\xC4BC"
        // would be one escape too large for a char, not the byte C4 and the letters B and C. The
        // other split literals in this file are there for the same reason.
        QTest::newRow("level 7 DBWIN") << named(B::Level7Memo,
                                                "\xC4"
                                                "BC",
                                                0xC9, "DBWINUS0")
                                       << 0 << QStringLiteral("ÄBC");
        QTest::newRow("level 7 nonsense name falls to byte 29")
            << named(B::Level7, "\xCF\xD0\xC8", 0xC9, "DB0") << 0 << QStringLiteral("ПРИ");
        // A byte 29 that gives no known code page leaves the encoding open. The reader then tries
        // UTF-8, which these bytes satisfy: D0 A8, D0 90 and D0 A0 are Ш, А and Р.
        QTest::newRow("0xF0 falls back to UTF-8")
            << named(B::DBase3, "\xD0\xA8\xD0\x90\xD0\xA0", 0xF0) << 0 << QStringLiteral("ШАР");
        // Here C4 is followed by an ASCII letter, which is not valid UTF-8, so the last resort
        // applies: Windows-1252, where C4 is Ä.
        QTest::newRow("unknown, not UTF-8: Windows-1252") << named(B::DBase3,
                                                                   "\xC4"
                                                                   "BC",
                                                                   0x7F)
                                                          << 0 << QStringLiteral("ÄBC");
        QTest::newRow("dBASE II has no byte 29") << named(B::DBase2,
                                                          "\xC4"
                                                          "BC")
                                                 << 0 << QStringLiteral("ÄBC");
        // Code page 65001 is UTF-8 stated outright, so a bad byte does not send the reader on to
        // Windows-1252 as in the row for an unknown page. The byte becomes U+FFFD and the letters
        // after it are kept.
        QTest::newRow("invalid UTF-8 from .cpg") << named(B::DBase3,
                                                          "\xFF"
                                                          "AB",
                                                          0)
                                                 << 65001 << QStringLiteral("\uFFFDAB");
        // C9 starts a two-byte GBK character whose second byte is not there. It must become a
        // replacement character without reading past the end of the name.
        QTest::newRow("cut GBK character")
            << named(B::VisualFoxPro, "AB\xC9", 0x7A) << 0 << QStringLiteral("AB\uFFFD");
        // A control byte is a valid character in the code page, but it is replaced as well, so
        // that a name can be shown or printed without harm to the output.
        QTest::newRow("control byte") << named(B::DBase3,
                                               "A\x01"
                                               "B",
                                               0x03)
                                      << 0 << QStringLiteral("A\uFFFDB");
        // The name ends at the first NUL, and what follows it in the 11-byte slot is ignored.
        // Passing the name through raw keeps that NUL on its way to the builder.
        QTest::newRow("junk after NUL")
            << named(B::DBase3, raw("K_VORZ\0ILE")) << 0 << QStringLiteral("K_VORZ");
        QTest::newRow("blanks after NUL")
            << named(B::DBase4Memo, raw("CLIENT\0   ")) << 0 << QStringLiteral("CLIENT");
        QTest::newRow("trailing blanks")
            << named(B::DBase3, "CODE   ") << 0 << QStringLiteral("CODE");
        // A name that fills its slot has no NUL to end it, so the reader must stop at the slot's
        // width: 11 of these 14 letters. The level 7 row below does the same with 32 of 34 bytes.
        QTest::newRow("all 11 bytes")
            << named(B::DBase3, "ABCDEFGHIJKLMN") << 0 << QStringLiteral("ABCDEFGHIJK");
        QTest::newRow("level 7 blanks inside")
            << named(B::Level7Memo, "Supplier ID   ") << 0 << QStringLiteral("Supplier ID");
        QTest::newRow("level 7 long name")
            << named(B::Level7, "A long name of thirty-two bytes!!!") << 0
            << QStringLiteral("A long name of thirty-two bytes!");
        QTest::newRow("dBASE II colon")
            << named(B::DBase2, "EMP:NMBR") << 0 << QStringLiteral("EMP:NMBR");
    }
    void decodesNames() {
        QFETCH(QByteArray, file);
        QFETCH(int, cpgCodePage);
        QFETCH(QString, name);
        DbfOptions options;
        options.cpgCodePage = cpgCodePage;
        const std::vector<TFieldDef> fields = readBytes(file, options);
        // Must come before the next check: QCOMPARE leaves the function when it fails, so
        // fields[0] is never read from an empty list.
        QCOMPARE(fields.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(fields[0].Name), name);
    }

    // A .cpg file is free text written by many programs, so the reader accepts a bare number, a
    // number after a few known prefixes, and UTF-8 by name, in either case and with a line end.
    // Anything else must give UnknownCodePage, so that the encoding stated in the header is used
    // instead.
    void readsCpgText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("codePage");
        QTest::newRow("number") << QByteArray("1252") << 1252;
        QTest::newRow("line end") << QByteArray("1251\r\n") << 1251;
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << Utf8CodePage;
        QTest::newRow("utf8 lower case") << QByteArray("utf8\n") << Utf8CodePage;
        QTest::newRow("ANSI") << QByteArray("ANSI 1251") << 1251;
        QTest::newRow("CP") << QByteArray("cp866") << 866;
        QTest::newRow("Windows") << QByteArray("Windows-1250") << 1250;
        QTest::newRow("OEM") << QByteArray("OEM 437") << 437;
        QTest::newRow("byte order mark") << QByteArray(
                                                "\xEF\xBB\xBF"
                                                "1252")
                                         << 1252;
        QTest::newRow("empty") << QByteArray() << UnknownCodePage;
        QTest::newRow("unknown name") << QByteArray("latin1") << UnknownCodePage;
        // Whatever stands after the number has to be empty or a line end; reading the leading
        // digits and ignoring the x would give 1252 from text that is not a code page.
        QTest::newRow("trailing junk") << QByteArray("1252x") << UnknownCodePage;
        // The hyphen counts as a separator after a word, as in "Windows-1250", but not as the
        // start of the text.
        QTest::newRow("negative") << QByteArray("-1252") << UnknownCodePage;
        // The value does not fit in a 32-bit int, so it must be refused and not wrapped around
        // into some other number.
        QTest::newRow("too large") << QByteArray("99999999999") << UnknownCodePage;
    }
    void readsCpgText() {
        QFETCH(QByteArray, text);
        QFETCH(int, codePage);
        QCOMPARE(codePageFromCpgText(text.toStdString()), codePage);
    }

    // The fault column holds the start of the message, not always its whole text, because the
    // check uses startsWith.
    void refusesDamagedHeader_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("fileSize");  // -1: the bytes are the whole file
        QTest::addColumn<QString>("fault");
        using B = DbfBuilder;
        const QByteArray valid = bytesOf(B().field("A", 'C', 1).field("B", 'C', 1));
        QTest::newRow("too short")
            << valid.left(12) << qint64{-1}
            << "The file holds only 12 bytes, too few for a dBASE table's header of 32 bytes";
        QTest::newRow("empty")
            << QByteArray() << qint64{-1}
            << "The file holds only 0 bytes, too few for a dBASE table's header of 32 bytes";
        // The stated file size counts, even where more bytes than that are handed in.
        QTest::newRow("file shorter than the bytes")
            << valid << qint64{20}
            << "The file holds only 20 bytes, too few for a dBASE table's header of 32 bytes";
        // An unknown version byte is read only where the header adds up: here the record
        // length is not what the columns take.
        const QByteArray notAddingUp =
            bytesOf(B().field("A", 'C', 1).field("B", 'C', 1).recordLength(9));
        // Only byte 0 changes between these rows. The columns take 1 + 1 + 1 = 3 bytes and the
        // record length says 9, so the fallback to a known layout is closed. 0x05, 0x07 and 0xE5
        // are accepted in readsUnknownVersionsThatAddUp, where the sums are right.
        for (const std::uint8_t version : {0x00, 0x05, 0x07, 0x8E, 0xE5, 0xFF}) {
            QByteArray file = notAddingUp;
            file[0] = static_cast<char>(version);
            const QString hex = "0x" + QString("%1").arg(version, 2, 16, QChar('0')).toUpper();
            QTest::newRow(qPrintable("version " + hex))
                << file << qint64{-1}
                << "Unknown dBASE version byte " + hex +
                       ", and the header does not add up as any known layout";
        }
        QByteArray prose = "This is not a table at all, only a line of text that goes on.\n";
        QTest::newRow("text") << prose << qint64{-1} << "Unknown dBASE version byte 0x54, and";
        // A dBASE II header has a fixed size: descriptors of 16 bytes start at byte 8, and room
        // for 32 of them alone reaches byte 520. A file of 300 bytes is therefore refused, even
        // though its single descriptor is there.
        QTest::newRow("dBASE II cut")
            << bytesOf(B().version(B::DBase2).field("A", 'C', 1)).left(300) << qint64{-1}
            << "The file holds only 300 bytes, too few for a dBASE II table's header";
        QTest::newRow("header length below main header")
            << bytesOf(B().headerLength(20)) << qint64{-1}
            << "The table's header says it is 20 bytes long, but its fixed part alone takes 32 "
               "bytes";
        QTest::newRow("level 7 header length below main header")
            << bytesOf(B().version(B::Level7).headerLength(40)) << qint64{-1}
            << "The table's header says it is 40 bytes long, but its fixed part alone takes 68 "
               "bytes";
        QTest::newRow("header length past the file")
            << bytesOf(B().field("A", 'C', 10).headerLength(9000)) << qint64{4000}
            << "The table's header says it is 9,000 bytes long, but the file holds only 4,000 "
               "bytes";
        // The header is sound and the file is said to be long enough, but the bytes handed over
        // stop at 40 of the 65 the header needs (32 + 32 + 1). This gets its own message, since
        // here the read was short and not the file.
        QTest::newRow("header length past the bytes read")
            << bytesOf(B().field("A", 'C', 10)).left(40) << qint64{100000}
            << "The table's header says it is 65 bytes long, but only 40 bytes of it could be read";
        // Field 2 starts at 32 + 32 = 64 and needs 32 bytes, up to 96, but the header ends at 84.
        // Taking the missing 12 bytes from whatever follows would make up a column.
        QTest::newRow("descriptor cut by header length")
            << bytesOf(B().field("A", 'C', 1)
                           .field("B", 'C', 1)
                           .terminator(false)
                           .headerLength(32 + 32 + 20))
            << qint64{-1}
            << "The description of field 2 (from byte 64) runs past the end of the header's "
               "field descriptions (byte 84)";
        // Level 7 has a fixed part of 68 bytes and descriptors of 48, so field 1 would need to
        // reach byte 116, and the header ends at 108.
        QTest::newRow("level 7 descriptor cut")
            << bytesOf(B().version(B::Level7)
                           .field("A", 'C', 1)
                           .terminator(false)
                           .headerLength(68 + 40))
            << qint64{-1}
            << "The description of field 1 (from byte 68) runs past the end of the header's field "
               "descriptions";
        // The position in the message follows from the layout: 32 + 2 * 32 = 96 here, 68 + 48 =
        // 116 for level 7, and 8 + 16 = 24 for dBASE II.
        QTest::newRow("empty name")
            << bytesOf(B().field("A", 'C', 1).field("B", 'C', 1).field("", 'C', 1)) << qint64{-1}
            << "Field 3 has no name (its description starts at byte 96)";
        QTest::newRow("blank name")
            << bytesOf(B().field("   ", 'C', 1)) << qint64{-1} << "Field 1 has no name";
        QTest::newRow("NUL then junk") << bytesOf(B().field(raw("\0JUNK").toStdString(), 'C', 1))
                                       << qint64{-1} << "Field 1 has no name";
        QTest::newRow("empty name level 7")
            << bytesOf(B().version(B::Level7).field("A", 'C', 1).field("", 'N', 5)) << qint64{-1}
            << "Field 2 has no name (its description starts at byte 116)";
        QTest::newRow("empty name dBASE II")
            << bytesOf(B().version(B::DBase2).field("A", 'C', 1).field("", 'N', 5)) << qint64{-1}
            << "Field 2 has no name (its description starts at byte 24)";
        // The name is checked before the column is hidden, so a system column without a name still
        // counts as damage.
        QTest::newRow("hidden column with an empty name")
            << bytesOf(B().version(B::VisualFoxPro).field("A", 'C', 1).field("", '0', 1, 0, 5))
            << qint64{-1} << "Field 2 has no name";
        // Descriptors shifted by 16 bytes: the first slot holds the tail of a name-less one.
        QByteArray shifted = bytesOf(B().field("NAME", 'C', 83).field("ID", 'N', 10));
        // The 16 zero bytes move the first descriptor to byte 48, so the slot at 32 now begins
        // with a NUL where its name should be. Cutting 16 bytes off the end keeps the file at its
        // old length, so the shift is the only damage.
        shifted.insert(32, QByteArray(16, '\0'));
        shifted.chop(16);
        QTest::newRow("shifted descriptors") << shifted << qint64{-1} << "Field 1 has no name";
    }
    void refusesDamagedHeader() {
        QFETCH(QByteArray, file);
        QFETCH(qint64, fileSize);
        QFETCH(QString, fault);
        // A size of -1 stands for the length of the array; any other value is passed on, so a row
        // can claim a file longer or shorter than its bytes.
        const QString got =
            faultOf(file, static_cast<std::uint64_t>(fileSize < 0 ? file.size() : fileSize));
        QVERIFY2(got.startsWith(fault), qPrintable("got: " + got));
        // Plain words: no header bytes copied into the message.
        QVERIFY2(!got.contains(QRegularExpression("[\\x00-\\x1F\\x7F\\x{FFFD}]")), qPrintable(got));
    }

    // These headers break the format in ways that still leave the columns clear, so they must be
    // read and not refused. The header length bounds the list when the terminator is missing: in
    // "terminator overwritten" it ends at byte 97, one byte after the second descriptor, and that
    // single byte is not reported as a third, cut one.
    void readsLenientHeaders_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("columns");
        using B = DbfBuilder;
        QTest::newRow("no terminator, no room for one")
            << bytesOf(B().field("name", 'C', 80).terminator(false).languageDriver(0x57))
            << QStringList{"name ftString 80 0"};
        // The terminator's byte holds junk and the real 0x0D lies past the header length.
        QTest::newRow("terminator overwritten")
            << bytesOf(B().field("N_ID", 'N', 19, 5)
                           .field("D_DATE", 'D', 8)
                           .field("-", ' ', 48)
                           .headerLength(32 + 2 * 32 + 1))
            << QStringList{"N_ID ftBCD 5 19", "D_DATE ftDate 0 0"};
        // A zero byte stands where the terminator belongs, and the backlink area comes after it.
        // The list must end after NAME; going on would read those bytes as a third field with no
        // name and refuse the table.
        QTest::newRow("VFP without terminator")
            << bytesOf(B().version(B::VisualFoxPro)
                           .field("ID", 'I', 4)
                           .field("NAME", 'C', 20)
                           .terminator(false)
                           .headerTail({0}))
            << QStringList{"ID ftInteger 0 0", "NAME ftString 20 0"};
        QTest::newRow("dBASE III byte over VFP content without terminator")
            << bytesOf(B().version(B::DBase3)
                           .backlink(true)
                           .field("ID", 'I', 4)
                           .terminator(false)
                           .headerTail({0}))
            << QStringList{"ID ftInteger 0 0"};
        QTest::newRow("VFP with a short backlink")
            << bytesOf(B().version(B::VisualFoxPro).backlink(false).field("ID", 'I', 4))
            << QStringList{"ID ftInteger 0 0"};
        QTest::newRow("pad byte after terminator")
            << bytesOf(B().field("AFACCD", 'C', 2).headerTail({0}))
            << QStringList{"AFACCD ftString 2 0"};
        // The tail is full of 0x0D, the terminator's own value. The list ends at the first
        // terminator, so nothing in the property area after it is looked at as a column.
        QTest::newRow("level 7 field properties")
            << bytesOf(B().version(B::Level7Memo)
                           .field("ID", '+', 4)
                           .headerTail(std::vector<std::uint8_t>(512, 0x0D)))
            << QStringList{"ID ftAutoInc 0 0"};
        // The right record length would be 1 + 5 = 6. It helps to choose the width of C columns,
        // but a wrong value does not refuse the table, and neither does a record count far beyond
        // what the file can hold.
        QTest::newRow("wrong record length and count")
            << bytesOf(B().field("A", 'C', 5).recordLength(999).recordCount(0xFFFFFFFF))
            << QStringList{"A ftString 5 0"};
        QTest::newRow("zero record length")
            << bytesOf(B().field("A", 'C', 5).recordLength(0)) << QStringList{"A ftString 5 0"};
        // A table without columns is valid and gives an empty list; it is not the same case as a
        // descriptor with an empty name, which is a fault.
        QTest::newRow("no fields") << bytesOf(B()) << QStringList{};
        QTest::newRow("no fields, no terminator")
            << bytesOf(B().terminator(false)) << QStringList{};
        QTest::newRow("VFP no fields") << bytesOf(B().version(B::VisualFoxPro)) << QStringList{};
        QTest::newRow("dBASE II no fields") << bytesOf(B().version(B::DBase2)) << QStringList{};
        DbfBuilder full = B().version(B::DBase2);
        QStringList fullColumns;
        // Fills each of the 32 slots, so no free slot marks the end of the list. The reader has to
        // stop by count and must not take the bytes after the last slot for another field.
        for (int i = 1; i <= 32; ++i) {
            // Not "F" + std::to_string(i): GCC 12 at -O3 falsely warns of an overlapping copy.
            full.field(QStringLiteral("F%1").arg(i).toStdString(), 'C', 2);
            fullColumns << QStringLiteral("F%1 ftString 2 0").arg(i);
        }
        QTest::newRow("dBASE II all 32 fields") << bytesOf(full) << fullColumns;
        // The two names differ only in case. The header reader hands both on as they are and
        // neither renames nor refuses them.
        QTest::newRow("duplicates are left to the table")
            << bytesOf(B().field("CODE", 'C', 1).field("code", 'C', 1))
            << QStringList{"CODE ftString 1 0", "code ftString 1 0"};
        QTest::newRow("SQL table") << bytesOf(B().version(B::DBase4Sql).field("A", 'L', 1))
                                   << QStringList{"A ftBoolean 0 0"};
    }
    // A version byte no writer we know uses (an xBase compiler's own memo format, a Windows
    // runtime's ANSI table) over a header that adds up as a known layout: read with it, and
    // said so.
    void readsUnknownVersionsThatAddUp_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("layout");
        using B = DbfBuilder;
        // Takes the array by value, so overwriting byte 0 changes a copy and dBase can be used
        // again for the next row.
        const auto withVersion = [](QByteArray file, std::uint8_t version) {
            file[0] = static_cast<char>(version);
            return file;
        };
        const QByteArray dBase = bytesOf(B().field("CODE", 'N', 6).field("NAME", 'C', 30));
        const QStringList dBaseColumns{"CODE ftBCD 0 6", "NAME ftString 30 0"};
        QTest::newRow("0xE5") << withVersion(dBase, 0xE5) << dBaseColumns << "dBASE III";
        QTest::newRow("0x07") << withVersion(dBase, 0x07) << dBaseColumns << "dBASE III";
        // The version byte says nothing here, so the layout has to be told from the header itself:
        // the backlink area marks Visual FoxPro, and in the next row the 48-byte descriptors mark
        // level 7.
        QTest::newRow("Visual FoxPro's backlink")
            << withVersion(bytesOf(B().version(B::VisualFoxPro).field("ID", 'I', 4)), 0x35)
            << QStringList{"ID ftInteger 0 0"} << "Visual FoxPro";
        QTest::newRow("level 7 descriptors")
            << withVersion(bytesOf(B().version(B::Level7).field("ID", 'I', 4)), 0x05)
            << QStringList{"ID ftInteger 0 0"} << "dBASE level 7";
    }
    void readsUnknownVersionsThatAddUp() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, columns);
        QFETCH(QString, layout);
        TableFacts facts;
        // The warning comes back through the facts argument, since the return value holds the
        // columns alone.
        QCOMPARE(describe(readDbfHeader(spanOf(file), static_cast<std::uint64_t>(file.size()), {},
                                        &facts)),
                 columns);
        const auto warning = std::ranges::find(facts.warnings, WarningCode::UnknownVersion,
                                               &TableWarning::code);
        // Guards the use of the iterator below: without a matching warning it equals end() and
        // must not be dereferenced.
        QVERIFY(warning != facts.warnings.end());
        // Only the digits go through toUpper, so the prefix stays a small "0x", as in the message:
        // 0xe5 becomes "0xE5".
        const QString hex = "0x" + QStringLiteral("%1")
                                       .arg(static_cast<std::uint8_t>(file[0]), 2, 16, QChar('0'))
                                       .toUpper();
        QCOMPARE(QString::fromStdString(warning->message),
                 "unknown version byte " + hex + ": read as a " + layout +
                     " table, whose layout its header fits");
    }

    void readsLenientHeaders() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, columns);
        QCOMPARE(describe(readBytes(file)), columns);
    }

    // The reader looks at the first 64 KiB only and never takes their size for the file's.
    void readsOnlyTheHead() {
        const QByteArray file = bytesOf(DbfBuilder().field("A", 'C', 5).addRecord("x"));
        // Adds 70 KiB, more than the reader looks at, and the call below claims a file of one
        // tebibyte (2^40 bytes). The result must be the same column, with no complaint that the
        // bytes are fewer than the file.
        QByteArray bigger = file + QByteArray(70 * 1024, 'x');
        const std::vector<TFieldDef> fields =
            readDbfHeader(spanOf(bigger), std::uint64_t{1} << 40, {});
        QCOMPARE(describe(fields), QStringList{"A ftString 5 0"});
    }

    // Every prefix of a valid header fails cleanly until the header is whole, then reads it
    // and states just what the whole file's header states: no zero from past the end of the
    // bytes read passes for a value.
    void truncationSweep_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("headerBytes");
        using B = DbfBuilder;
        // Takes the length of the header from the same builder that makes the bytes, so the limit
        // between failing and reading in truncationSweep is not a number kept by hand.
        const auto add = [](const char* name, const DbfBuilder& builder) {
            QTest::newRow(name) << bytesOf(builder) << static_cast<int>(builder.headerBytes());
        };
        add("dBASE III", B().languageDriver(0x57)
                             .field("NAME", 'C', 20)
                             .field("PRICE", 'N', 12, 2)
                             .field("DAY", 'D', 8)
                             .addRecord("x"));
        // The record length is 1 + 300 + 10 = 311, so NOTE is 44 + 256 wide. Cutting the file must
        // never make the reader settle for the narrow width.
        add("FoxPro wide", B().version(B::FoxPro2Memo)
                               .field("NOTE", 'C', 44, 1)
                               .field("MEMO", 'M', 10)
                               .recordLength(1 + 300 + 10));
        add("VFP", B().version(B::VisualFoxProVarchar)
                       .languageDriver(0xC9)
                       .field("ID", 'I', 4, 0, B::AutoIncrement)
                       .field("V", 'V', 10, 0, B::Nullable)
                       .field("_NullFlags", '0', 1, 0, 5));
        add("level 7", B().version(B::Level7Memo)
                           .driverName("DB866RU0")
                           .field("Item ID", '+', 4)
                           .field("Picture", 'B', 10)
                           .headerTail(std::vector<std::uint8_t>(40, 0)));
        add("dBASE II", B().version(B::DBase2).field("EMP:NMBR", 'N', 3).field("LAST", 'C', 10));
    }
    void truncationSweep() {
        QFETCH(QByteArray, file);
        QFETCH(int, headerBytes);
        TableFacts wholeFacts;
        const QStringList whole = describe(readDbfHeader(
            spanOf(file), static_cast<std::uint64_t>(file.size()), {}, &wholeFacts));
        // An empty list would match any prefix that also gave no columns, and the sweep would
        // prove nothing.
        QVERIFY(!whole.isEmpty());
        // Includes both ends: no bytes at all, and the complete file.
        for (qsizetype length = 0; length <= file.size(); ++length) {
            const QByteArray prefix = file.left(length);
            // As a short file, and as the first bytes of a longer one.
            for (const std::uint64_t fileSize :
                 {static_cast<std::uint64_t>(length), static_cast<std::uint64_t>(file.size())}) {
                // The two checks together fix the exact limit: a result is allowed only from
                // headerBytes on, and an EngineError only below it. Any other exception leaves the
                // loop and fails the test. The facts are new in each round, so nothing found with
                // one prefix carries over to the next.
                try {
                    TableFacts facts;
                    const QStringList got =
                        describe(readDbfHeader(spanOf(prefix), fileSize, {}, &facts));
                    QVERIFY2(length >= headerBytes, qPrintable(QString::number(length)));
                    QCOMPARE(got, whole);
                    QCOMPARE(headerFacts(facts), headerFacts(wholeFacts));
                } catch (const EngineError&) {
                    QVERIFY2(length < headerBytes, qPrintable(QString::number(length)));
                }
            }
        }
    }

    // The files beside a table are found whatever the case of their names, and only those of
    // the same base name.
    void findsCompanionFilesInAnyCase() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The last three names are there to be missed: another base name, a second extension after
        // .fpt, and a base name that is merely longer. The files stay empty, so the lookup must go
        // by name alone.
        for (const char* name : {"Table.DBF", "TABLE.FPT", "table.Cdx", "table.cpg", "other.fpt",
                                 "table.fpt.bak", "tables.cdx"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        std::map<std::string, std::string> expected;
        for (const char* name : {"Table.DBF", "TABLE.FPT", "table.Cdx", "table.cpg"}) {
            const std::string extension = QFileInfo(name).suffix().toLower().toStdString();
            // The key is the extension in lower case with its dot, while the path keeps the case
            // the file has on disk, which a case-sensitive file system needs to open it. The table
            // itself is expected in the map too, under ".dbf".
            expected["." + extension] = toPath(dir.filePath(name));
        }
        QCOMPARE(findCompanionFiles(toPath(dir.filePath("Table.DBF"))), expected);

        // A walk hands over the folder as it listed it; the lookup must find the same files.
        FolderNames listing;
        for (const QString& name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden))
            listing.add(name.toStdString());
        // The names are sorted after the last one is added and before the lookup uses the listing.
        // The folder's own order is not the order the engine's comparison uses.
        listing.sort();
        QCOMPARE(findCompanionFiles(toPath(dir.filePath("Table.DBF")), &listing), expected);
    }

    // Only the header is read: the first bytes, then up to the length they state, never past
    // the limit or the end of the file.
    void readsTheHeadUpToTheStatedLength_data() {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("statedLength");
        QTest::addColumn<int>("expectedBytes");
        QTest::newRow("stated length read") << 4000 << 600 << 600;
        // The first 32 bytes are read before the length is known, so a smaller stated length does
        // not shorten the result.
        QTest::newRow("stated shorter than the first bytes") << 4000 << 10 << 32;
        QTest::newRow("stated past the end of the file") << 400 << 600 << 400;
        QTest::newRow("file shorter than the first bytes") << 20 << 600 << 20;
        // The limit of 2048 passed below caps the read, so a damaged length cannot make the reader
        // load more than that.
        QTest::newRow("stated past the limit") << 4000 << 3000 << 2048;
    }
    void readsTheHeadUpToTheStatedLength() {
        QFETCH(int, fileSize);
        QFETCH(int, statedLength);
        QFETCH(int, expectedBytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray bytes(fileSize, 'x');
        if (fileSize >= 32) {  // the header length where a dBASE header keeps it
            // The length is stored low byte first: 600 is 0x0258, so byte 8 gets 0x58 and byte 9
            // gets 0x02. The 20-byte file keeps its filler, since it ends before the first 32
            // bytes are complete.
            bytes[8] = static_cast<char>(statedLength & 0xFF);
            bytes[9] = static_cast<char>(statedLength >> 8);
        }
        QFile file(dir.filePath("t.dbf"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == fileSize);
        // Closing writes out what QFile still holds in its buffer; without it the reader could
        // find a shorter file.
        file.close();
        const TableFileHead head =
            readTableHead(toPath(file.fileName()), 2048, DbfHeaderLengthBytes, dbfHeaderLength);
        QCOMPARE(head.bytes.size(), std::size_t(expectedBytes));
        QCOMPARE(head.fileSize, std::uint64_t(fileSize));
        // Needs the size check above: it walks head.bytes against the original, which is at least
        // as long as each expected count. The size reported must be that of the file on disk, not
        // of the part that was read.
        QVERIFY(std::equal(head.bytes.begin(), head.bytes.end(), spanOf(bytes).begin()));
    }

    // A .cpg file is the companion that changes the report: its code page decodes the names.
    void cpgFileInAnyCaseDecodesTheNames_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("cpg");
        QTest::addColumn<QString>("name");
        const QString cyrillic = QStringLiteral("ПРИ");
        // Without it, byte 29 says Windows-1252.
        const QString western = QStringLiteral("ÏÐÈ");
        QTest::newRow("same case") << "names.dbf"
                                   << "names.cpg" << cyrillic;
        QTest::newRow("upper-case companion") << "names.dbf"
                                              << "NAMES.CPG" << cyrillic;
        QTest::newRow("mixed case") << "Names.DBF"
                                    << "names.Cpg" << cyrillic;
        QTest::newRow("another table's") << "names.dbf"
                                         << "other.cpg" << western;
        QTest::newRow("longer base name") << "names.dbf"
                                          << "names2.cpg" << western;
        // A null name means that no .cpg file is written at all.
        QTest::newRow("none") << "names.dbf" << QString() << western;
    }
    void cpgFileInAnyCaseDecodesTheNames() {
        QFETCH(QString, table);
        QFETCH(QString, cpg);
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(table);
        DbfBuilder().languageDriver(0x03).field("\xCF\xD0\xC8", 'C', 3).writeTo(toPath(path));
        if (!cpg.isEmpty()) {
            // The inner block closes the file, and so writes its text to disk, before the table is
            // opened below.
            QFile file(dir.filePath(cpg));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ANSI 1251\r\n");
        }
        // Goes through the table component and not the header reader alone, so it also checks that
        // the component looks for the .cpg file and passes its code page on.
        QCOMPARE(openTable(path), QStringList{name + " ftString 3 0"});
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The .moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(DbfHeaderTest)
#include "tst_dbfheader.moc"
