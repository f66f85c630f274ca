// Reading Paradox table headers: type mapping, versions, code pages, faults, files on disk.
#include <QtTest>

#include <filesystem>

#include "EngineError.h"
#include "HeaderFacts.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxHeader.h"
#include "Table.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using PB = ParadoxBuilder;

// Feeds hand-made Paradox bytes to readParadoxHeader and checks what comes back: field types and
// sizes, decoded names, code page, password checksum and facts, or else the text of the fault.
// Samples come from a ParadoxBuilder and are used as built, cut short or patched at a known
// offset; two are plain byte arrays that hold no table. The read() helpers pass the sample's own
// length as the file size, and describe() flattens fields into strings so that one comparison
// covers name, type, size and precision. The truncation test calls the reader directly, because
// there the claimed file size has to differ from the bytes supplied.
QByteArray toQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The reader takes two sizes, that of the bytes at hand and that of the file. Both are the array's
// own here, as if the whole file had been read. The span only borrows the array's memory, which
// the caller keeps alive for the call.
ParadoxHeader read(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return readParadoxHeader({data, static_cast<std::size_t>(bytes.size())},
                             static_cast<std::uint64_t>(bytes.size()));
}

ParadoxHeader read(const Bytes& bytes) {
    return readParadoxHeader(bytes, bytes.size());
}

// The builder's usual three-column table, as the broken samples started out.
PB threeFields() {
    // One record takes 4 + 2 + 30 = 36 bytes, and the names take 3 + 4 + 5 = 12 bytes with their
    // terminating zeros. Rows below rely on both sums, so a change to these fields must be carried
    // into their offsets and record sizes. The version stays at the builder's default, on which
    // the rows labelled 7 depend.
    return PB().field(PB::Long, 4, "Id").field(PB::Short, 2, "Sub").field(PB::Alpha, 30, "Name");
}

QString describe(const TFieldDef& field) {
    // Gives text such as "Name ftString 30 0". The arg() calls fill the markers one after another,
    // so a sample's field name must not itself contain a marker such as %2, or the next call would
    // fill that in as well.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::fromStdString(field.Name))
        .arg(QString::fromUtf8(fieldTypeName(field.DataType)))
        .arg(field.Size)
        .arg(field.Precision);
}

QStringList describe(const std::vector<TFieldDef>& fields) {
    QStringList lines;
    for (const TFieldDef& field : fields) lines << describe(field);
    return lines;
}

// Turns a refusal into text that can be compared. An empty result means that the header was
// accepted; an exception of another type is not caught here and so still breaks the test.
QString faultOf(const QByteArray& bytes) {
    try {
        read(bytes);
    } catch (const EngineError& error) {
        return QString::fromStdString(error.fault());
    }
    return {};
}

}  // namespace

// QtTest pairs the slots by name: it calls x_data() to fill a table and then runs x() once for
// each row. Renaming one of the pair without the other leaves the test without its data.
class ParadoxHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void mapsTypeCodes_data() {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // A bare literal streamed into a row is stored as a QString, which matches the type of the
        // "expected" column. The last two parts are Size and Precision: a string keeps its stored
        // width as Size, while a date stored with length 4 reports 0.
        QTest::newRow("alpha") << 0x01 << 20 << "F ftString 20 0";
        QTest::newRow("alpha 255") << 0x01 << 255 << "F ftString 255 0";
        QTest::newRow("alpha width 0") << 0x01 << 0 << "F ftUnknown 0 0";
        QTest::newRow("date") << 0x02 << 4 << "F ftDate 0 0";
        QTest::newRow("short") << 0x03 << 2 << "F ftSmallint 0 0";
        // A type of fixed width counts only with its own length: a short of 4 or 0 bytes becomes
        // ftUnknown, and the header is still accepted.
        QTest::newRow("short of 4 bytes") << 0x03 << 4 << "F ftUnknown 0 0";
        QTest::newRow("short of 0 bytes") << 0x03 << 0 << "F ftUnknown 0 0";
        QTest::newRow("long") << 0x04 << 4 << "F ftInteger 0 0";
        QTest::newRow("money") << 0x05 << 8 << "F ftCurrency 0 0";
        QTest::newRow("number") << 0x06 << 8 << "F ftFloat 0 0";
        QTest::newRow("logical") << 0x09 << 1 << "F ftBoolean 0 0";
        // For memos, blobs and graphics the stored length includes a 10-byte reference, and Size
        // is what remains: 250 gives 240, 11 gives 1 and 10 gives 0. A length of 4 must stop at 0
        // and not turn negative or wrap around.
        QTest::newRow("memo 250") << 0x0C << 250 << "F ftMemo 240 0";
        QTest::newRow("memo 11") << 0x0C << 11 << "F ftMemo 1 0";
        QTest::newRow("memo shorter than its reference") << 0x0C << 4 << "F ftMemo 0 0";
        QTest::newRow("binary") << 0x0D << 10 << "F ftBlob 0 0";
        QTest::newRow("formatted memo") << 0x0E << 11 << "F ftFmtMemo 1 0";
        QTest::newRow("ole") << 0x0F << 15 << "F ftParadoxOle 5 0";
        QTest::newRow("graphic") << 0x10 << 250 << "F ftGraphic 240 0";
        QTest::newRow("time") << 0x14 << 4 << "F ftTime 0 0";
        QTest::newRow("timestamp") << 0x15 << 8 << "F ftDateTime 0 0";
        QTest::newRow("autoincrement") << 0x16 << 4 << "F ftAutoInc 0 0";
        // The length byte of a BCD column holds its number of decimals, not a width. It goes into
        // Size, and Precision is 32 whatever the decimals, so 0 is a valid length here although it
        // is not for strings and bytes.
        QTest::newRow("bcd 2 decimals") << 0x17 << 2 << "F ftBCD 2 32";
        QTest::newRow("bcd 0 decimals") << 0x17 << 0 << "F ftBCD 0 32";
        QTest::newRow("bcd 32 decimals") << 0x17 << 32 << "F ftBCD 32 32";
        QTest::newRow("bytes") << 0x18 << 255 << "F ftBytes 255 0";
        QTest::newRow("bytes width 0") << 0x18 << 0 << "F ftUnknown 0 0";
        // A type code without a meaning costs only its own column: the field stays in the list as
        // ftUnknown, so the positions of the columns after it do not shift.
        QTest::newRow("unassigned 0x07") << 0x07 << 4 << "F ftUnknown 0 0";
        QTest::newRow("code 0") << 0x00 << 4 << "F ftUnknown 0 0";
        QTest::newRow("code 0xFF") << 0xFF << 4 << "F ftUnknown 0 0";
    }
    void mapsTypeCodes() {
        QFETCH(int, typeCode);
        QFETCH(int, length);
        QFETCH(QString, expected);
        // A second column shows that the descriptor and name that follow stay in step.
        const Bytes bytes =
            PB().field(static_cast<std::uint8_t>(typeCode), static_cast<std::uint8_t>(length), "F")
                .field(PB::Alpha, 5, "Next")
                .build();
        // The parentheses round the list are needed because the preprocessor would otherwise take
        // the comma between the braces as a separator of macro arguments.
        QCOMPARE(describe(read(bytes).fields), (QStringList{expected, "Next ftString 5 0"}));
    }

    // 3.x tables have no extension and no code page; version 7 has a longer table-name area.
    void readsEveryVersion_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("compactHeader");
        QTest::addColumn<int>("codePage");
        QTest::newRow("3.0 compact") << 0x03 << true << 0;
        QTest::newRow("3.0") << 0x03 << false << 0;
        QTest::newRow("3.5") << 0x04 << false << 0;
        QTest::newRow("4.0") << 0x05 << false << 437;
        QTest::newRow("4.x") << 0x09 << false << 437;
        QTest::newRow("5.0") << 0x0A << false << 850;
        QTest::newRow("5.x") << 0x0B << false << 850;
        QTest::newRow("7") << 0x0C << false << 1252;
        QTest::newRow("7 compact") << 0x0C << true << 1252;
    }
    void readsEveryVersion() {
        QFETCH(int, version);
        QFETCH(bool, compactHeader);
        QFETCH(int, codePage);
        // Rows that expect code page 0 still hand 1251 to the builder, so the 0 has to follow from
        // the table's version and not from a 0 in the input.
        PB builder = threeFields()
                         .version(static_cast<std::uint8_t>(version))
                         .codePage(static_cast<std::uint16_t>(codePage == 0 ? 1251 : codePage))
                         .tableName(std::string(300, 'T'))
                         .dataBlocks(1);
        // Trims the header to the bytes in use, leaving no padding behind the last entry. The size
        // is asked for only after the fields, version and table name have been set, since it
        // depends on what the header holds.
        if (compactHeader)
            builder.headerSize(static_cast<std::uint16_t>(builder.bytesUsed()));
        const ParadoxHeader header = read(builder.build());
        QCOMPARE(describe(header.fields),
                 (QStringList{"Id ftInteger 0 0", "Sub ftSmallint 0 0", "Name ftString 30 0"}));
        QCOMPARE(header.codePage, codePage);
        QCOMPARE(header.passwordChecksum, 0u);
    }

    // The same name is stored under different code pages: 0x88 0xAC 0xEF in cp866 and 0xC8 0xEC
    // 0xFF in cp1251 must both come out as the same three Cyrillic letters. Names are compared as
    // decoded text, so a wrong code page shows up at once.
    void decodesNamesInTheTablesCodePage_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("cp866") << 0x0B << 866 << QByteArray("\x88\xAC\xEF") << "Имя";
        QTest::newRow("cp1251") << 0x0C << 1251 << QByteArray("\xC8\xEC\xFF") << "Имя";
        QTest::newRow("cp437") << 0x0C << 437 << QByteArray("N\xF8 Mari\x82") << "N° Marié";
        // With code page 0 the bytes themselves decide. 0xC3 0xA9 is valid UTF-8 for é and is read
        // as such; a lone 0xE9 is not, so the next row expects the single-byte reading, which also
        // gives é.
        QTest::newRow("none, UTF-8 bytes") << 0x0C << 0 << QByteArray("Mari\xC3\xA9") << "Marié";
        QTest::newRow("none, other bytes") << 0x0C << 0 << QByteArray("Mari\xE9") << "Marié";
        // 0xFF never occurs in UTF-8. Where the table states UTF-8 outright, the bad byte becomes
        // U+FFFD and there is no switch to a single-byte code page as in the row above.
        QTest::newRow("UTF-8, invalid bytes")
            << 0x0C << 65001 << QByteArray("N\xFF") << QStringLiteral("N\uFFFD");
        // Version 3 has no code page word: the same bytes are read by the fallback.
        QTest::newRow("3.5 ignores code page")
            << 0x04 << 437 << QByteArray("Mari\x82") << "Mari\u201A";
    }
    void decodesNamesInTheTablesCodePage() {
        QFETCH(int, version);
        QFETCH(int, codePage);
        QFETCH(QByteArray, stored);
        QFETCH(QString, name);
        const Bytes bytes = PB().version(static_cast<std::uint8_t>(version))
                                .codePage(static_cast<std::uint16_t>(codePage))
                                .field(PB::Alpha, 20, stored.toStdString())
                                .build();
        QCOMPARE(QString::fromStdString(read(bytes).fields.at(0).Name), name);
    }

    // One row per fault, each rebuilt from a sound header; the fragment is what the user reads.
    void refusesBrokenHeaders_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fault");
        const Bytes sound = threeFields().build();
        // Takes its bytes by value, so shortening one sample leaves the sound header whole for the
        // rows after it.
        auto cut = [](Bytes bytes, std::size_t size) {
            bytes.resize(size);
            return toQByteArray(bytes);
        };

        // Anything under 88 bytes is refused for its size before any other field is judged. 87 is
        // the last size that fails this way.
        QTest::newRow("m17 empty")
            << QByteArray()
            << "The file holds only 0 bytes, too few for a Paradox table's header of 88 bytes";
        QTest::newRow("m01 64 bytes")
            << cut(sound, 0x40)
            << "The file holds only 64 bytes, too few for a Paradox table's header of 88 bytes";
        QTest::newRow("87 bytes")
            << cut(sound, 87)
            << "The file holds only 87 bytes, too few for a Paradox table's header of 88 bytes";
        QTest::newRow("m09 version 2")
            << toQByteArray(threeFields().version(0x02).build())
            << "The header names a Paradox file version that does not exist (0x02)";
        QTest::newRow("m10 version 0x0D")
            << toQByteArray(threeFields().version(0x0D).build())
            << "The header names a Paradox file version that does not exist (0x0D)";
        // Only the start of this block is filled, and the version is read from the zeros behind
        // it, hence 0x00 in the message. Foreign files are thus refused by their version, not by
        // recognising their format.
        Bytes sqlite(4096, 0);
        const std::string magic = "SQLite format 3";
        std::copy(magic.begin(), magic.end(), sqlite.begin());
        sqlite[16] = 0x10;
        QTest::newRow("m16 other format")
            << toQByteArray(sqlite)
            << "The header names a Paradox file version that does not exist (0x00)";
        // Apart from its first ten bytes this block is zero too, so a check of the version alone
        // would report 0x00 as for the sample above. The expected text names a memo file, which
        // means that the memo check has to come first.
        Bytes memo(4096, 0);
        const Bytes memoStart = {0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29};
        std::copy(memoStart.begin(), memoStart.end(), memo.begin());
        QTest::newRow("memo file") << toQByteArray(memo) << "This is a Paradox memo file";
        QTest::newRow("m11 file type 9")
            << toQByteArray(threeFields().fileType(9).build())
            << "The header names a Paradox file type that does not exist (9)";
        // Types 1, 3 and 8 do exist but hold no table, so they get a message of their own, unlike
        // type 9, which is unknown.
        QTest::newRow("primary index")
            << toQByteArray(threeFields().fileType(1).build()) << "This is a Paradox index file";
        QTest::newRow("secondary index")
            << toQByteArray(threeFields().fileType(3).build()) << "This is a Paradox index file";
        QTest::newRow("index tree")
            << toQByteArray(threeFields().fileType(8).build()) << "This is a Paradox index file";
        QTest::newRow("m02 cut inside header")
            << cut(sound, 256)
            << "The table's header says it is 2,048 bytes long, but the file holds only 256 bytes";
        // 0xF000 is 61,440. The header length is held against the size of the file, here cut to
        // 4,096 bytes, and numbers in the message are grouped by thousands.
        Bytes longHeader = threeFields().headerSize(0xF000).build();
        QTest::newRow("m07 header length past file")
            << cut(longHeader, 4096)
            << "The table's header says it is 61,440 bytes long, but the file holds only 4,096 "
               "bytes";
        // The length is checked in two steps. 32 is below the 88 bytes that every version needs,
        // so the message names 88 even though this is version 7. The next row's 0x70 = 112 passes
        // that step but is short of the 120 bytes that version 7 needs with its extension.
        QTest::newRow("m08 header length 32")
            << toQByteArray(threeFields().headerSize(0x20).build())
            << "The table's header says it is 32 bytes long, but its fixed part alone takes 88 "
               "bytes";
        QTest::newRow("7 without room for the extension")
            << toQByteArray(threeFields().headerSize(0x70).build())
            << "The table's header says it is 112 bytes long, but its fixed part alone takes 120 "
               "bytes";
        QTest::newRow("m03 no fields")
            << toQByteArray(threeFields().fieldCount(0).build())
            << "The header says the table has 0 fields, but a table has at least one";
        // The count is read as a signed number, so -1 must be reported as -1 and not as 65,535.
        // 32,767 in the next row is the largest count that passes as positive, and it fails only
        // when measured against the header's length.
        QTest::newRow("m04 negative count")
            << toQByteArray(threeFields().fieldCount(-1).build())
            << "The header says the table has -1 fields, but a table has at least one";
        QTest::newRow("m05 32767 fields") << toQByteArray(threeFields().fieldCount(32767).build())
                                          << "The descriptions of the table's 32,767 fields run "
                                             "past the end of its header (2,048 bytes)";
        // 0x5A is 90, which leaves 2 bytes after the fixed 88. Three descriptors of a type code
        // and a length byte need 6, so the header length itself is acceptable and the descriptors
        // are what fails.
        QTest::newRow("3.0 descriptors past compact header")
            << toQByteArray(threeFields().version(0x03).headerSize(0x5A).build())
            << "The descriptions of the table's 3 fields run past the end of its header (90 bytes)";

        // The builder is kept in a variable because it has to be asked where the names begin. From
        // there on each byte becomes 'x', so no zero is left to end even the first name.
        PB unterminated = threeFields();
        Bytes names = unterminated.build();
        std::fill(names.begin() + static_cast<std::ptrdiff_t>(unterminated.namesOffset()),
                  names.end(), std::uint8_t{'x'});
        QTest::newRow("m06 names unterminated")
            << toQByteArray(names) << "The name of field 1 runs past the end of the header";
        PB third = threeFields();
        Bytes lastName = third.build();
        // Skips "Id" and "Sub" with their terminators, 3 and 4 bytes. The first two names stay
        // readable and the fault must name field 3, which shows that the fields are counted from
        // 1.
        const std::size_t afterTwoNames = third.namesOffset() + 3 + 4;
        std::fill(lastName.begin() + static_cast<std::ptrdiff_t>(afterTwoNames), lastName.end(),
                  std::uint8_t{'x'});
        QTest::newRow("third name unterminated")
            << toQByteArray(lastName) << "The name of field 3 runs past the end of the header";
        // The header ends exactly where the first name would start. The length is set on a copy,
        // so that the builder asked for the offset stays unchanged.
        PB noNames = threeFields();
        QTest::newRow("header ends before the names")
            << toQByteArray(PB(noNames)
                                .headerSize(static_cast<std::uint16_t>(noNames.namesOffset()))
                                .build())
            << "The name of field 1 runs past the end of the header";
    }
    void refusesBrokenHeaders() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        // If the header is accepted by mistake, this is empty and cannot contain the expected
        // fragment, so the row fails without a separate check.
        const QString got = faultOf(bytes);
        // Only a fragment has to match, so the message may say more around it. On failure the
        // whole message is printed.
        QVERIFY2(got.contains(fault), qPrintable(got));
        // Plain words: no header bytes copied into the message.
        QVERIFY2(!got.contains(QRegularExpression("[\\x00-\\x1F\\x7F\\x{FFFD}]")), qPrintable(got));
    }

    // Faults a reader can live with: the columns are still there to read.
    void readsDamagedButReadableHeaders_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("m12 unknown type code")
            << toQByteArray(PB().field(0x07, 4, "Id")
                                .field(PB::Short, 2, "Sub")
                                .field(PB::Alpha, 30, "Name")
                                .build())
            << QStringList{"Id ftUnknown 0 0", "Sub ftSmallint 0 0", "Name ftString 30 0"};
        QTest::newRow("m13 alpha width 0")
            << toQByteArray(PB().field(PB::Long, 4, "Id")
                                .field(PB::Short, 2, "Sub")
                                .field(PB::Alpha, 0, "Name")
                                .build())
            << QStringList{"Id ftInteger 0 0", "Sub ftSmallint 0 0", "Name ftUnknown 0 0"};
        const QStringList sound{"Id ftInteger 0 0", "Sub ftSmallint 0 0", "Name ftString 30 0"};
        QTest::newRow("m14 record size 0")
            << toQByteArray(threeFields().recordSize(0).build()) << sound;
        // The fields add up to 36 bytes, so 37 contradicts them. The columns are taken from the
        // descriptors, and neither this nor a record size of 0 may change or refuse them.
        QTest::newRow("m15 record size off by one")
            << toQByteArray(threeFields().recordSize(37).build()) << sound;
        // The 12 bytes are the three names with their terminators, so the zero after "Name" is the
        // very last byte of the header. This is the accepted neighbour of the rows that fail
        // because a name runs past the end.
        QTest::newRow("header exactly the bytes used")
            << toQByteArray(
                   threeFields()
                       .headerSize(static_cast<std::uint16_t>(threeFields().namesOffset() + 12))
                       .build())
            << sound;
    }
    void readsDamagedButReadableHeaders() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, fields);
        QCOMPARE(describe(read(bytes).fields), fields);
    }

    void readsAsManyFieldsAsTheHeaderHolds() {
        PB builder;
        // The names alone take 2,442 bytes with their terminators: 9 of 8 bytes, 90 of 9 and 156
        // of 10. That is more than the 2,048-byte header of the small samples. The last name comes
        // out right only if the 254 before it were stepped over exactly.
        for (int i = 1; i <= 255; ++i) builder.field(PB::Alpha, 5, "Field_" + std::to_string(i));
        const ParadoxHeader header = read(builder.build());
        QCOMPARE(header.fields.size(), std::size_t{255});
        QCOMPARE(describe(header.fields.back()), "Field_255 ftString 5 0");
    }

    void findsThePasswordChecksum_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The u suffix on the expected values keeps them of type uint, the type that the column
        // declares and QFETCH asks for.
        QTest::addColumn<uint>("checksum");
        QTest::newRow("7 plain") << toQByteArray(threeFields().build()) << 0u;
        QTest::newRow("7 at 0x5C")
            << toQByteArray(threeFields().passwordChecksum(0x6E25449A).build()) << 0x6E25449Au;
        QTest::newRow("4.x at 0x5C")
            << toQByteArray(threeFields().version(0x09).passwordChecksum(0x0A25E09A).build())
            << 0x0A25E09Au;
        // In 3.x the checksum itself lies at 0x25. Later versions keep a marker there and the
        // checksum at 0x5C, so the version decides how the same four bytes are read.
        QTest::newRow("3.5 at 0x25")
            << toQByteArray(threeFields().version(0x04).passwordChecksum(0x0A25E09A).build())
            << 0x0A25E09Au;
        QTest::newRow("3.0 plain") << toQByteArray(threeFields().version(0x03).build()) << 0u;
        // Without the marker, 0x5C is not the checksum's place even in a 4.x table.
        Bytes unmarked = threeFields().passwordChecksum(0x6E25449A).build();
        // Clears the marker but leaves the checksum at 0x5C in place, so a reader that looked
        // there unconditionally would return 0x6E25449A and not 0.
        std::fill_n(unmarked.begin() + 0x25, 4, std::uint8_t{0});
        QTest::newRow("7 without the marker") << toQByteArray(unmarked) << 0u;
    }
    void findsThePasswordChecksum() {
        QFETCH(QByteArray, bytes);
        QFETCH(uint, checksum);
        QCOMPARE(read(bytes).passwordChecksum, checksum);
    }

    // Every prefix of a sound file must fail cleanly, whatever size the file claims to have,
    // until the header is whole; from there on it reads just what the whole file's header
    // states: no zero from past the end of the bytes read passes for a value.
    void refusesEveryTruncation_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("headerLength");
        // In a compact header the last byte is in use, so a cut of a single byte already has to be
        // noticed.
        PB compact = threeFields().version(0x03);
        compact.headerSize(static_cast<std::uint16_t>(compact.bytesUsed()));
        QTest::newRow("3.0 compact")
            << toQByteArray(compact.build()) << static_cast<int>(compact.headerLength());
        QTest::newRow("5") << toQByteArray(threeFields().version(0x0B).build()) << 2048;
        PB wide;
        for (int i = 1; i <= 60; ++i) wide.field(PB::Memo, 20, "Memo " + std::to_string(i));
        QTest::newRow("7, 60 fields")
            << toQByteArray(wide.build()) << static_cast<int>(wide.headerLength());
        // Sets the values that the facts are read from to something other than zero. A header cut
        // before one of them would otherwise give the same zero as the whole one, and the
        // comparison could not tell.
        PB facts = threeFields()
                       .field(PB::AutoIncrement, 4, "Counter")
                       .fileType(PB::KeyedTable)
                       .keyFieldCount(1)
                       .autoIncrement(41)
                       .codePage(1251)
                       .updateTime(1592946014)
                       .passwordChecksum(0x6E25449A)
                       .dataBlocks(2);
        QTest::newRow("7, keyed, encrypted, with data")
            << toQByteArray(facts.build()) << static_cast<int>(facts.headerLength());
    }
    void refusesEveryTruncation() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, headerLength);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const auto fileSize = static_cast<std::uint64_t>(bytes.size());
        const ParadoxHeader whole = readParadoxHeader({data, static_cast<std::size_t>(bytes.size())}, fileSize);
        // Without this check, two empty field lists would compare as equal further down and prove
        // nothing.
        QVERIFY(!whole.fields.empty());
        for (qsizetype size = 0; size <= bytes.size(); ++size) {
            const std::span<const std::uint8_t> prefix(data, static_cast<std::size_t>(size));
            // Each prefix is tried twice: once as a file that really is that short, and once as
            // the first part of the full-sized file. In the second case the file size raises no
            // objection, so the reader has to respect the length of the span.
            for (const std::uint64_t claimed : {static_cast<std::uint64_t>(size), fileSize}) {
                try {
                    const ParadoxHeader got = readParadoxHeader(prefix, claimed);
                    // A successful read is right only from headerLength on, and the catch below
                    // requires the opposite for a fault. Together they fix the exact size at which
                    // the result changes; the message gives the size that broke the rule.
                    QVERIFY2(size >= headerLength, qPrintable(QString::number(size)));
                    QCOMPARE(describe(got.fields), describe(whole.fields));
                    QCOMPARE(got.passwordChecksum, whole.passwordChecksum);
                    QCOMPARE(headerFacts(got.facts), headerFacts(whole.facts));
                } catch (const EngineError&) {
                    QVERIFY2(size < headerLength, qPrintable(QString::number(size)));
                }
            }
        }
    }
};

// Runs the tests with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(ParadoxHeaderTest)
#include "tst_paradoxheader.moc"
