// The index files beside an xBase table: each layout's tags, the directory walk of a compound
// file, damaged and foreign files as warnings, the real files of the corpus.
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "AsciiCase.h"
#include "DbfBuilder.h"
#include "EngineError.h"
#include "Table.h"
#include "TableFile.h"
#include "XbaseIndexBuilder.h"
#include "xbase/XbaseIndexFacts.h"

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
using Bytes = std::vector<std::uint8_t>;
// The aliases keep commas out of the macro's argument: a std::pair written out here would be split
// into two arguments. The declarations let QTest::addColumn and QFETCH carry these types through
// QVariant.
Q_DECLARE_METATYPE(Files)
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(DbfBuilder)

namespace {

// One line per index: file|type|tag|expression|filter|fields|flags; null shown as "-".
QString describe(const IndexFacts& index, bool withPrimary = false) {
    // An absent value gives "-" and an empty string gives an empty part, so the two stay apart in
    // a comparison.
    const auto text = [](const std::optional<std::string>& value) {
        return value ? QString::fromStdString(*value) : QStringLiteral("-");
    };
    // As with the texts, a missing list gives "-" and a list without names gives an empty part.
    QString fields = QStringLiteral("-");
    if (index.fields) {
        QStringList names;
        for (const std::string& name : *index.fields) names << QString::fromStdString(name);
        fields = names.join(',');
    }
    // Every flag holds a fixed place, with a dot when it is off: unique and descending without
    // candidate reads "u.d".
    QString flags;
    flags += index.unique ? 'u' : '.';
    flags += index.candidate ? 'c' : '.';
    flags += index.descending ? 'd' : '.';
    // The fourth letter is for the corpus comparison; the other tests compare against three
    // letters, so adding it by default would break their expected lines.
    if (withPrimary)
        flags += index.primary ? 'p' : '.';
    return QStringList{QString::fromStdString(index.file),
                       QString::fromUtf8(indexTypeName(index.type)),
                       text(index.tag),
                       text(index.expression),
                       text(index.filter),
                       fields,
                       flags}
        .join('|');
}

// The lines keep the order of the indexes, so comparing two lists checks the order of the tags as
// well as their contents.
QStringList describe(const std::vector<IndexFacts>& indexes, bool withPrimary = false) {
    QStringList lines;
    for (const IndexFacts& index : indexes) lines << describe(index, withPrimary);
    return lines;
}

// The messages of the warnings with that code; of all warnings when code is empty.
QStringList warningsOf(const TableFacts& facts, std::string_view code) {
    // Messages stay in the order they were raised. The result is a list rather than a joined text,
    // so callers can check how many warnings there were.
    QStringList messages;
    for (const TableWarning& warning : facts.warnings) {
        if (code.empty() || warning.code == code)
            messages << QString::fromStdString(warning.message);
    }
    return messages;
}

// Binary mode keeps Windows from turning 0x0A bytes into two bytes, which would shift every offset
// behind them. An empty vector still creates the file, which the "empty .cdx" case relies on.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The facts of a table written with files beside it, as the table open gives them.
TableFacts openWith(const DbfBuilder& table, const std::string& tableName, const Files& files) {
    // The folder is removed when this object goes out of scope. It is declared before the table,
    // so the table object is destroyed first, and the returned facts are built before either goes.
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString() + "/";
    table.writeTo(root + tableName);
    // The files must stand in the folder before setActive, because the facts compared by the tests
    // come from that opening.
    for (const auto& [name, bytes] : files) writeFile(root + name, bytes);
    TTable opened;
    opened.setTableName(root + tableName);
    opened.setActive(true);
    return opened.Facts();
}

// Returns the builder rather than a written file, so a test can still add fields or set a language
// driver before openWith writes it. The three column names are the ones the tag expressions below
// refer to.
DbfBuilder peopleTable(std::uint8_t version = DbfBuilder::DBase3, std::uint8_t flags = 0) {
    DbfBuilder table;
    table.version(version).tableFlags(flags);
    table.field("NAME", 'C', 20).field("CODE", 'N', 8).field("BORN", 'D', 8);
    return table;
}

// Tags whose directory order (by name) differs from their creation order.
const std::vector<IndexTagShape> PeopleTags = {
    {"ZNAME", "UPPER(NAME)", "", false, false, false},
    {"CODE", "code", "CODE > 0", true, false, true},
    {"BORN", "BORN", "", false, true, false},
};

// Reads one index file from memory, without a folder or a table on disk. The facts come in by
// value: the columns they hold are what key expressions are matched against, and the caller's own
// copy gains no indexes or warnings, so it can serve for many calls.
TableFacts readBytes(const Bytes& bytes, const std::string& fileName, TableFacts facts = {}) {
    MemoryIndexSource source(bytes);
    addXbaseIndexFile(source, fileName, "people", facts);
    return facts;
}

// These two forward to the builder's helpers so that the damage cases can patch numbers with short
// calls. The low byte comes first, unlike in put32BigEndian.
void put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    xbase_index_builder::put16(bytes, offset, value);
}
void put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    xbase_index_builder::put32(bytes, offset, value);
}

}  // namespace

// Qt Test runs each slot ending in _data first and then the slot of the same name once per row.
// Nothing is kept in the object between slots, so any of them can run alone.
class XbaseIndexesTest : public QObject {
    Q_OBJECT

private slots:
    void eachLayout_data();
    void eachLayout();
    void compoundDirectoryOfManyLeaves();
    void damaged_data();
    void damaged();
    void warnings_data();
    void warnings();
    void singleColumnFields_data();
    void singleColumnFields();
    void namesInTheTablesCodePage();
    void truncationSweep();
    void corpus_data();
    void corpus();
};

void XbaseIndexesTest::eachLayout_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("expected");
    // The last three values are unique, descending, candidate, while describe prints unique,
    // candidate, descending. This shape is therefore "u.d" wherever the layout can say all of it.
    const IndexTagShape single{"BYNAME", "NAME", "CODE > 0", true, true, false};
    const std::vector<IndexTagShape> mdxTags = {{"BYNAME", "NAME", "", false, false, false},
                                                {"BYCODE", "CODE", "CODE > 0", true, true, false}};
    // The directory lists BORN, CODE, ZNAME, yet the expected order is that of creation.
    // UPPER(NAME) is no plain column, so its fields stay "-"; the lower-case expression "code" is
    // reported as written but resolves to the column CODE.
    QTest::newRow("compound .cdx: creation order, unique, candidate, descending, FOR")
        << Files{{"people.cdx", buildCdx(PeopleTags).bytes}}
        << QStringList{"people.cdx|cdx|ZNAME|UPPER(NAME)|-|-|...",
                       "people.cdx|cdx|CODE|code|CODE > 0|CODE|uc.",
                       "people.cdx|cdx|BORN|BORN|-|BORN|..d"};
    // The shape has a tag name, but the expected tag is "-": a single-index file of this kind is
    // reported without one.
    QTest::newRow("compact .idx") << Files{{"people.idx", buildCompactIdx(single)}}
                                  << QStringList{"people.idx|idx|-|NAME|CODE > 0|NAME|u.d"};
    // The same bytes under another extension: the type expected is idx, so it must follow from the
    // content and not from the name.
    QTest::newRow(".cdx holding a single compact index")
        << Files{{"people.cdx", buildCompactIdx(single)}}
        << QStringList{"people.cdx|idx|-|NAME|CODE > 0|NAME|u.d"};
    // The same shape as in the compact case, which is descending, but here the "d" is expected to
    // be missing.
    QTest::newRow("non-compact .idx (no descending order in this layout)")
        << Files{{"people.idx", buildIdx(single)}}
        << QStringList{"people.idx|idx|-|NAME|CODE > 0|NAME|u.."};
    QTest::newRow(".mdx: tag table order")
        << Files{{"people.mdx", buildMdx("PEOPLE", mdxTags)}}
        << QStringList{"people.mdx|mdx|BYNAME|NAME|-|NAME|...",
                       "people.mdx|mdx|BYCODE|CODE|CODE > 0|CODE|u.d"};
    QTest::newRow(".ntx with a tag name")
        << Files{{"people.ntx", buildNtx(single)}}
        << QStringList{"people.ntx|ntx|BYNAME|NAME|CODE > 0|NAME|u.d"};
    QTest::newRow(".ntx without one")
        << Files{{"people.ntx", buildNtx({"", "born", "", false, false, false})}}
        << QStringList{"people.ntx|ntx|-|born|-|BORN|..."};
    // Neither the filter nor the descending order of the shape is expected back from this layout;
    // the expression and the unique flag are.
    QTest::newRow(".ndx") << Files{{"people.ndx", buildNdx(single)}}
                          << QStringList{"people.ndx|ndx|-|NAME|-|NAME|u.."};
    // CODE was given as unique and candidate, but "u.." is expected: the candidate flag does not
    // come back from this layout.
    QTest::newRow(".nsx: tag list order")
        << Files{{"people.nsx", buildNsx(PeopleTags)}}
        << QStringList{"people.nsx|nsx|ZNAME|UPPER(NAME)|-|-|...",
                       "people.nsx|nsx|CODE|code|CODE > 0|CODE|u..",
                       "people.nsx|nsx|BORN|BORN|-|BORN|..d"};
    QTest::newRow(".nsx holding a compound index: read by its content")
        << Files{{"people.nsx", buildCdx({PeopleTags[2]}).bytes}}
        << QStringList{"people.nsx|cdx|BORN|BORN|-|BORN|..d"};
    // The files are passed with the .ntx first, so a reader that kept the order given here would
    // fail. "PEOPLE.CDX" comes before "people.ntx" whether or not case counts. It also shows that
    // a companion is found when its case differs from the table's.
    QTest::newRow("several files: in the order of their names")
        << Files{{"people.ntx", buildNtx(single)}, {"PEOPLE.CDX", buildCdx({PeopleTags[2]}).bytes}}
        << QStringList{"PEOPLE.CDX|cdx|BORN|BORN|-|BORN|..d",
                       "people.ntx|ntx|BYNAME|NAME|CODE > 0|NAME|u.d"};
}

// Goes through a real opening of the table, so finding the files, reading them and resolving their
// fields are checked together.
void XbaseIndexesTest::eachLayout() {
    QFETCH(Files, files);
    QFETCH(QStringList, expected);
    const TableFacts facts = openWith(peopleTable(), "people.dbf", files);
    QCOMPARE(describe(facts.indexes), expected);
    // An empty code selects all warnings: a valid file must raise none of any kind.
    QCOMPARE(warningsOf(facts, {}), QStringList{});
    // This counts files, not tags; a compound file with three tags still counts once.
    QCOMPARE(facts.files.indexes.size(), files.size());
    // The key length the builders write, where the layout keeps one that is read.
    for (const IndexFacts& index : facts.indexes) {
        // The choice goes by the type found, not by the extension, so the compound index inside
        // people.nsx must report its length too. For .mdx, .ntx and .nsx the length must be
        // absent, not zero.
        const bool kept = index.type == IndexType::Cdx || index.type == IndexType::Idx ||
                          index.type == IndexType::Ndx;
        QCOMPARE(index.keyLength, kept ? std::optional<std::uint16_t>(10) : std::nullopt);
    }
}

void XbaseIndexesTest::compoundDirectoryOfManyLeaves() {
    // 100 tags made in the reverse of their names' order: four leaves under an interior root.
    std::vector<IndexTagShape> tags;
    QStringList expected;
    // Counting down makes the creation order TAG1099 to TAG1000, the opposite of the directory's
    // order. Adding 1000 gives all numbers four digits, so sorting by name equals sorting by
    // number.
    for (int i = 99; i >= 0; --i) {
        const std::string name = "TAG" + std::to_string(1000 + i);
        tags.push_back({name, "NAME", "", false, false, false});
        expected << QString::fromStdString("people.cdx|cdx|" + name + "|NAME|-|NAME|...");
    }
    const BuiltCdx cdx = buildCdx(tags);
    // These two checks guard the test data itself: if the tags fitted in one leaf, the test would
    // pass without walking from an interior node to its children or from leaf to leaf.
    QCOMPARE(cdx.leaves.size(), std::size_t{4});
    QVERIFY(cdx.directoryRoot != cdx.leaves.front());
    // The table is opened without companions just for its columns; without them the expression
    // NAME could not be resolved to a field.
    const TableFacts facts =
        readBytes(cdx.bytes, "people.cdx", openWith(peopleTable(), "people.dbf", {}));
    QCOMPARE(describe(facts.indexes), expected);
    QVERIFY(facts.warnings.empty());
}

void XbaseIndexesTest::damaged_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("tagsKept");

    const BuiltCdx cdx = buildCdx(PeopleTags);
    const QStringList allCdx{"ZNAME", "CODE", "BORN"};
    // Each call changes a fresh copy of the valid file, so a row holds one kind of damage and rows
    // do not add up.
    const auto damagedCdx = [&](auto change) {
        Bytes bytes = cdx.bytes;
        change(bytes);
        return bytes;
    };
    // Three tags fit in one leaf, which is also the root. It sits at 0x400, right behind the
    // 1024-byte header.
    const std::uint32_t leaf = cdx.leaves.front();
    // The first four bytes of the file hold the offset of the directory's root node; 0x100000 is
    // far behind the end of this small file.
    QTest::newRow("root past the end")
        << "people.cdx" << damagedCdx([](Bytes& b) { put32(b, 0, 0x100000); })
        << "people.cdx: the tag directory's root node lies past the end of the file"
        << QStringList{};
    // Offset 512 does exist in the file but belongs to the 1024-byte header, so a check against
    // the file's size alone would accept it.
    QTest::newRow("root inside the header")
        << "people.cdx" << damagedCdx([](Bytes& b) { put32(b, 0, 512); })
        << "root node lies inside the file's header" << QStringList{};
    // The 16-bit key count stands two bytes into the node. The claim is refused as a whole, so no
    // tag is kept, not even the three real ones.
    QTest::newRow("more keys than a node holds")
        << "people.cdx" << damagedCdx([&](Bytes& b) { put16(b, leaf + 2, 200); })
        << "claims 200 keys, more than a node holds" << QStringList{};
    // The byte at 0x17 is the size of a packed entry. The valid leaf packs 24+4+4 = 32 bits into 4
    // bytes; with a size of 0 the entries would take no room at all.
    QTest::newRow("entries of no bytes")
        << "people.cdx" << damagedCdx([&](Bytes& b) { b[leaf + 0x17] = 0; })
        << "packs 24+4+4 bits into entries of 0 bytes" << QStringList{};
    // Widths that would shift a 64-bit entry by 64 or more.
    const auto widths = [&](std::uint8_t record, std::uint8_t duplicate, std::uint8_t trailing) {
        // Both sets of widths used below add up to exactly 64 bits, which 8 bytes can hold. A
        // check that the widths fit the entry would pass them, so the single widths have to be
        // limited as well.
        return damagedCdx([&](Bytes& b) {
            b[leaf + 0x14] = record;
            b[leaf + 0x15] = duplicate;
            b[leaf + 0x16] = trailing;
            b[leaf + 0x17] = 8;
        });
    };
    QTest::newRow("a record number of 64 bits")
        << "people.cdx" << widths(64, 0, 0) << "packs 64+0+0 bits into entries of 8 bytes"
        << QStringList{};
    QTest::newRow("a duplicate count of 32 bits after 32 of record number")
        << "people.cdx" << widths(32, 32, 0) << "packs 32+32+0 bits into entries of 8 bytes"
        << QStringList{};
    // Entries start at 0x18 and take 4 bytes: 24 bits of record number, then 4 of duplicate count
    // and 4 of trailing count. Setting byte 3 to 0x05 makes the first key share 5 bytes with a key
    // before it, and there is none. The message counts entries from 1.
    QTest::newRow("a key sharing more than the key before it")
        << "people.cdx" << damagedCdx([&](Bytes& b) { b[leaf + 0x18 + 3] = 0x05; })
        << "holds a damaged key (entry 1)" << QStringList{};
    // The offset of the right neighbour stands at byte 8 of the node. The leaf's own keys are good
    // and are read before the pointer is followed, so all three tags are kept beside the warning.
    QTest::newRow("a leaf pointing right at itself")
        << "people.cdx" << damagedCdx([&](Bytes& b) { put32(b, leaf + 8, leaf); })
        << "the tag directory's nodes form a loop at 0x400" << allCdx;
    // The first entry is BORN, the first by name. The three bytes F0 FF 7F replace its 24-bit
    // record number with 0x7FFFF0. Tags are numbered by the place of their headers, so BORN is now
    // the last and is reported as tag 3.
    QTest::newRow("a tag header past the end: the others kept")
        << "people.cdx" << damagedCdx([&](Bytes& b) {
               put16(b, leaf + 0x18, 0xFFF0);
               b[leaf + 0x1A] = 0x7F;
           })
        << "tag 3 (header at 0x7ffff0) lies past the end of the file"
        << QStringList{"ZNAME", "CODE"};
    // The second entry is CODE; its header offset becomes that of BORN, 0x1200. Two entries now
    // name one header, and the first in the directory, BORN, keeps it. Without this check one
    // index would be reported under two names.
    QTest::newRow("two directory entries for one tag header")
        << "people.cdx" << damagedCdx([&](Bytes& b) {
               put16(b, leaf + 0x18 + 4, static_cast<std::uint16_t>(cdx.tagHeaders[2]));
           })
        << "tag 3 (header at 0x1200) lies where an earlier tag's header lies"
        << QStringList{"ZNAME", "BORN"};
    // The damage is inside the header of CODE, the second tag made. Only that tag is dropped: a
    // bad header does not spoil its neighbours, unlike a bad directory node.
    QTest::newRow("a key expression outside the pool")
        << "people.cdx" << damagedCdx([&](Bytes& b) { put16(b, cdx.tagHeaders[1] + 0x1FC, 510); })
        << "tag 2 (header at 0xc00): an expression runs past the expression pool"
        << QStringList{"ZNAME", "BORN"};
    // 600 bytes are enough to read the root's offset but not the whole header, so the length has
    // to be checked before the other fields are used.
    QTest::newRow("shorter than its header")
        << "people.cdx" << Bytes(cdx.bytes.begin(), cdx.bytes.begin() + 600)
        << "the file is 600 bytes long, shorter than its 1024-byte header" << QStringList{};

    // The names rise with the order of creation, so "the first 256" means the same tags by name
    // and by place: T1000 to T1255. Reaching the limit gives a warning but keeps what was read up
    // to there.
    std::vector<IndexTagShape> many;
    QStringList first256;
    for (int i = 0; i < 300; ++i) {
        many.push_back({"T" + std::to_string(1000 + i), "NAME", "", false, false, false});
        if (i < 256)
            first256 << QString::fromStdString(many.back().name);
    }
    QTest::newRow("more tags than any real file")
        << "people.cdx" << buildCdx(many).bytes << "the tag directory lists more than 256 tags"
        << first256;
    // Here the directory gets an interior root although it has three tags. An entry in that node
    // is a 10-byte key, a 4-byte record number and a 4-byte child offset, after 12 bytes of node
    // header. The patch hits the first child's offset, stored high byte first, so the walk returns
    // to the root before it meets a leaf and no tag is found.
    BuiltCdx interior = buildCdx(PeopleTags, 2);
    put32(interior.bytes, 0, interior.directoryRoot);
    xbase_index_builder::put32BigEndian(interior.bytes, interior.directoryRoot + 0x0C + 10 + 4,
                                        interior.directoryRoot);
    QTest::newRow("an interior node that is its own child")
        << "people.cdx" << interior.bytes << "the tag directory's nodes form a loop"
        << QStringList{};

    const std::vector<IndexTagShape> mdxTags(PeopleTags.begin(), PeopleTags.end());
    Bytes mdx = buildMdx("PEOPLE", mdxTags);
    // The count of tags in use stands at byte 28. A count beyond the table's 47 places makes the
    // whole file refused, so the three good tags are not reported either.
    put16(mdx, 28, 60);
    QTest::newRow(".mdx with more tags in use than the table holds")
        << "people.mdx" << mdx << "people.mdx: the header says 60 tags are in use, more than 47"
        << QStringList{};
    // Built again so that the next row does not inherit the wrong tag count.
    mdx = buildMdx("PEOPLE", mdxTags);
    // The tag table starts at 544 with 32 bytes per tag, so this is the second one. Its header is
    // given as a number of 512-byte blocks: 0x10000 * 512 = 0x2000000, the offset in the message.
    put32(mdx, 544 + 32, 0x10000);
    QTest::newRow(".mdx tag header past the end")
        << "people.mdx" << mdx << "tag 2 (header at 0x2000000) lies past the end of the file"
        << QStringList{"ZNAME", "BORN"};
    Bytes nsx = buildNsx(mdxTags);
    // The tag count stands at byte 2; 51 is the first value past the limit of 50.
    put16(nsx, 2, 51);
    QTest::newRow(".nsx listing more tags than its header holds")
        << "people.nsx" << nsx << "the header lists 51 tags, more than 50" << QStringList{};
    nsx = buildNsx(mdxTags);
    // 2048 is 0x800, where the header of the second tag begins. Each tag header must repeat the
    // file's signature, so changing its first byte drops CODE alone.
    nsx[2048] = 'x';
    QTest::newRow(".nsx tag header without the signature")
        << "people.nsx" << nsx << "tag 2 (header at 0x800) does not start with the file's signature"
        << QStringList{"ZNAME", "BORN"};
    QTest::newRow(".ntx without a key expression")
        << "people.ntx" << buildNtx({"", "", "", false, false, false})
        << "people.ntx: the key expression is empty" << QStringList{};
    // 2048 bytes are plenty for a header, so the refusal must come from the signature and not from
    // the length.
    QTest::newRow("garbage named .ntx")
        << "people.ntx" << Bytes(2048, 0xEE) << "the signature 0xeeee is not that of an .ntx file"
        << QStringList{};
    QTest::newRow("empty .cdx") << "people.cdx" << Bytes{} << "people.cdx: the file is empty"
                                << QStringList{};
}

// The fault is a part of the message, so a row can leave out the file name or an offset. The tags
// kept are compared in full and in order, which shows how far one fault reaches.
void XbaseIndexesTest::damaged() {
    QFETCH(QString, fileName);
    QFETCH(Bytes, bytes);
    QFETCH(QString, fault);
    QFETCH(QStringList, tagsKept);
    const TableFacts facts =
        openWith(peopleTable(), "people.dbf", {{fileName.toStdString(), bytes}});
    const QStringList messages = warningsOf(facts, WarningCode::IndexUnreadable);
    // One damaged file gives one warning. QCOMPARE returns from the test when it fails, so front()
    // below is not called on an empty list.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.front().contains(fault), qPrintable(messages.front()));
    QStringList tags;
    for (const IndexFacts& index : facts.indexes)
        tags << QString::fromStdString(index.tag.value_or("-"));
    QCOMPARE(tags, tagsKept);
}

void XbaseIndexesTest::warnings_data() {
    QTest::addColumn<DbfBuilder>("table");
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");  // empty: not raised

    // Every file in these rows holds a single tag, because warnings() expects as many indexes as
    // files. A file with two tags here would fail that comparison.
    const Bytes cdx = buildCdx({PeopleTags[0]}).bytes;
    const auto mdx = [](const std::string& name) { return buildMdx(name, {PeopleTags[0]}); };
    const std::string missing(WarningCode::IndexMissing);
    const std::string foreign(WarningCode::IndexForeign);
    QTest::newRow("production flag, nothing beside")
        << peopleTable(DbfBuilder::DBase4Memo, 0x01) << "people.dbf" << Files{}
        << QString::fromStdString(missing)
        << "the header says the table has a production index, but no .mdx file stands beside it";
    // The .ntx is read as an index but does not satisfy the flag: for this version the flag
    // promises a .cdx.
    QTest::newRow("structural flag of a Visual FoxPro table, nothing beside")
        << peopleTable(DbfBuilder::VisualFoxPro, 0x01) << "people.dbf"
        << Files{{"people.ntx", buildNtx(PeopleTags[0])}} << QString::fromStdString(missing)
        << "the header says the table has a structural index, but no .cdx file stands beside it";
    // The companion's name in capitals must still count as the table's own .cdx.
    QTest::newRow("structural flag with its .cdx")
        << peopleTable(DbfBuilder::VisualFoxPro, 0x01) << "people.dbf" << Files{{"PEOPLE.CDX", cdx}}
        << QString::fromStdString(missing) << QString();
    // An .mdx is accepted for the flag here even though the version is a FoxPro one, so no warning
    // is expected.
    QTest::newRow("FoxPro table whose writer made an .mdx")
        << peopleTable(DbfBuilder::FoxPro2Memo, 0x01) << "people.dbf"
        << Files{{"people.mdx", mdx("PEOPLE")}} << QString::fromStdString(missing) << QString();
    QTest::newRow("no flag, nothing beside")
        << peopleTable() << "people.dbf" << Files{} << QString::fromStdString(missing) << QString();
    QTest::newRow(".mdx made for another table")
        << peopleTable() << "people.dbf" << Files{{"people.mdx", mdx("OTHER")}}
        << QString::fromStdString(foreign)
        << "people.mdx: the index was made for the table \"OTHER\"";
    QTest::newRow(".mdx naming its table in another case")
        << peopleTable() << "People.dbf" << Files{{"People.mdx", mdx("PEOPLE")}}
        << QString::fromStdString(foreign) << QString();
    // A header without a table name makes no claim, so there is nothing to contradict.
    QTest::newRow(".mdx naming no table")
        << peopleTable() << "people.dbf" << Files{{"people.mdx", mdx("")}}
        << QString::fromStdString(foreign) << QString();
    // The file's name has 18 characters, and its first 15 are "people_of_the_y". The stored name
    // equals that cut, so comparing it with the full name would wrongly call the index foreign.
    QTest::newRow(".mdx naming a long table name cut to 15 bytes")
        << peopleTable() << "people_of_the_year.dbf"
        << Files{{"people_of_the_year.mdx", mdx("PEOPLE_OF_THE_Y")}}
        << QString::fromStdString(foreign) << QString();
}

void XbaseIndexesTest::warnings() {
    QFETCH(DbfBuilder, table);
    QFETCH(QString, tableName);
    QFETCH(Files, files);
    QFETCH(QString, code);
    QFETCH(QString, message);
    const TableFacts facts = openWith(table, tableName.toStdString(), files);
    // Only the code of the row is looked at, so a row may raise other warnings; unreadable files
    // are ruled out separately at the end.
    const QStringList raised = warningsOf(facts, code.toStdString());
    QCOMPARE(raised, message.isEmpty() ? QStringList{} : QStringList{message});
    // A foreign .mdx still says what its tags are.
    QCOMPARE(facts.indexes.size(), files.size());
    QVERIFY(warningsOf(facts, WarningCode::IndexUnreadable).isEmpty());
}

void XbaseIndexesTest::singleColumnFields_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("fields");
    QTest::newRow("the name as the report shows it") << "NAME"
                                                     << "NAME";
    QTest::newRow("in another case") << "name"
                                     << "NAME";
    QTest::newRow("with blanks around it") << "  born"
                                           << "BORN";
    // The expression uses the container's long name in another case; the field reported is the
    // column's own name, CUSTNAME, not the long one.
    QTest::newRow("a container's long name of one") << "customername"
                                                    << "CUSTNAME";
    // The alias makes this more than a bare column name, so no field is reported, although the
    // column exists.
    QTest::newRow("an alias") << "FIELD->NAME"
                              << "-";
    QTest::newRow("a function of one") << "UPPER(NAME)"
                                       << "-";
    QTest::newRow("two columns") << "NAME+CODE"
                                 << "-";
    // The column exists under exactly this name, but it is marked as a system column and must not
    // be offered as a field.
    QTest::newRow("a hidden system column") << "_NullFlags"
                                            << "-";
    // NAME is a prefix of it; the whole name has to match.
    QTest::newRow("no column of that name") << "NAMES"
                                            << "-";
}

void XbaseIndexesTest::singleColumnFields() {
    QFETCH(QString, expression);
    QFETCH(QString, fields);
    TableFacts facts;
    // The columns are made by hand, without a table file, since a long name and a system column
    // are needed together.
    for (const char* name : {"NAME", "CODE", "BORN", "CUSTNAME", "_NullFlags"}) {
        ColumnFacts column;
        column.name = name;
        column.system = column.name == "_NullFlags";
        facts.columns.push_back(column);
    }
    // Index 3 is CUSTNAME in the list above; reordering that list would give the long name to
    // another column.
    facts.columns[3].rules->longName = "CustomerName";
    const Bytes ntx = buildNtx({"", expression.toStdString(), "", false, false, false});
    facts = readBytes(ntx, "people.ntx", facts);
    QCOMPARE(facts.indexes.size(), std::size_t{1});
    // Sections count from 0, so 5 is the part with the fields in
    // file|type|tag|expression|filter|fields|flags.
    QCOMPARE(describe(facts.indexes.front()).section('|', 5, 5), fields);
}

void XbaseIndexesTest::namesInTheTablesCodePage() {
    // Windows-1251 (language driver 0xC9): tag name and expression decoded; a control byte in
    // a stored name and in the file name never reaches a message raw.
    DbfBuilder table = peopleTable();
    // The field's name is ИМЯ in the bytes of that code page, so the key expression can match it
    // only if both are decoded the same way.
    table.languageDriver(0xC9).field("\xC8\xCC\xDF", 'C', 10);
    const Bytes cdx =
        buildCdx({{"\xC8\xCC\xDF\x1B", "\xC8\xCC\xDF", "", false, false, false}}).bytes;
    // The same bytes with the root moved past the end, stored as a second file, so one opening
    // gives both a good index and a warning.
    Bytes damaged = cdx;
    put32(damaged, 0, 0x100000);
    const TableFacts facts =
        openWith(table, "pe\x1bple.dbf", {{"pe\x1bple.cdx", cdx}, {"pe\x1bple.idx", damaged}});
    // The control byte in the tag becomes U+FFFD, while the file name in the facts keeps its raw
    // 0x1B: it must still name the file on disk. In the message below the file name has U+FFFD as
    // well.
    QCOMPARE(describe(facts.indexes),
             QStringList{QString::fromUtf8("pe\x1bple.cdx|cdx|ИМЯ\uFFFD|ИМЯ|-|ИМЯ|...")});
    const QStringList messages = warningsOf(facts, WarningCode::IndexUnreadable);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.front().startsWith(QString::fromUtf8("pe\uFFFDple.idx: ")),
             qPrintable(messages.front()));
}

void XbaseIndexesTest::truncationSweep() {
    // Every prefix of a valid file either gives the file's own tags (or some of them) or says
    // what is wrong: never a tag the file does not hold, never an exception.
    const std::vector<IndexTagShape> tags(PeopleTags.begin(), PeopleTags.end());
    // Layouts with one index per file get the CODE tag, which has a filter and the unique flag, so
    // more of the header can be cut away.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"people.cdx", buildCdx(tags).bytes},    {"people.mdx", buildMdx("PEOPLE", tags)},
        {"people.nsx", buildNsx(tags)},          {"people.ntx", buildNtx(tags[1])},
        {"people.ndx", buildNdx(tags[1])},       {"people.idx", buildIdx(tags[1])},
        {"people.idx", buildCompactIdx(tags[1])}};
    // Taken once for its columns; readBytes works on a copy, so every prefix starts without
    // indexes or warnings.
    const TableFacts table = openWith(peopleTable(), "people.dbf", {});
    for (const auto& [name, bytes] : files) {
        // The uncut file read the same way is the yardstick. The check after it matters: with an
        // empty yardstick, a reader that found nothing would pass in silence.
        const QStringList whole = describe(readBytes(bytes, name, table).indexes);
        QVERIFY(!whole.isEmpty());
        // Up to 2100 bytes every length is tried, then every 97th to save time. As 97 shares no
        // factor with 512, the later cuts fall at varying places within a block.
        for (std::size_t size = 0; size < bytes.size(); size += size < 2100 ? 1 : 97) {
            const TableFacts facts =
                readBytes(Bytes(bytes.begin(), bytes.begin() + size), name, table);
            // Whole lines are compared, so a real tag with a shortened expression or a lost flag
            // fails too.
            for (const QString& line : describe(facts.indexes))
                QVERIFY2(
                    whole.contains(line),
                    qPrintable(QString("%1 cut to %2: %3").arg(name.c_str()).arg(size).arg(line)));
            // A cut that still gives all tags may stay silent, as the bytes lost need not matter
            // to them; losing a tag or more must be reported.
            if (describe(facts.indexes) != whole)
                QVERIFY2(!warningsOf(facts, WarningCode::IndexUnreadable).isEmpty(),
                         qPrintable(QString("%1 cut to %2").arg(name.c_str()).arg(size)));
        }
    }
}

void XbaseIndexesTest::corpus_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("expected");
    const std::filesystem::path corpus = TABULIX_CORPUS "/companions";
    // QSKIP in a data slot skips the test that belongs to it, so a checkout without the corpus
    // does not fail.
    if (!std::filesystem::exists(corpus / "expected-companions.json"))
        QSKIP("no companion corpus");
    std::ifstream file(corpus / "expected-companions.json");
    const nlohmann::json expected = nlohmann::json::parse(file);
    for (const auto& [path, table] : expected.items()) {
        // The list may name other kinds of files; the extension is compared in lower case so that
        // .DBF counts too.
        if (lowerAscii(std::filesystem::path(path).extension().string()) != ".dbf")
            continue;
        QStringList lines;
        for (const nlohmann::json& index : table["indexes"]) {
            IndexFacts facts;
            facts.file = index["file"];
            // value() throws for a type name the engine does not know, so a wrong entry stops the
            // test instead of being compared as some default type.
            facts.type = indexTypeNamed(index["type"].get<std::string>()).value();
            // A JSON null becomes an absent value, which describe prints as "-";
            // get<std::string>() would throw on it.
            const auto text = [](const nlohmann::json& value) {
                return value.is_null() ? std::nullopt
                                       : std::optional<std::string>(value.get<std::string>());
            };
            facts.tag = text(index["tag"]);
            facts.expression = text(index["expression"]);
            facts.filter = text(index["filter"]);
            if (!index["fields"].is_null())
                facts.fields = index["fields"].get<std::vector<std::string>>();
            facts.unique = index["unique"];
            facts.candidate = index["candidate"];
            facts.descending = index["descending"];
            facts.primary = index["primary"];
            // Options 0x61: the independent reader's candidate flag for this tag is not in the
            // bytes (candidate is 0x04).
            if (path == "gen-harbour/cdx/people.dbf" && facts.tag == "UNIQ")
                facts.candidate = false;
            // The expected facts go through the same describe as the found ones, so both sides
            // share one format.
            lines << describe(facts, true);
        }
        // These names serve the case where the table itself cannot be opened and the columns must
        // come from elsewhere.
        QStringList columns;
        for (const nlohmann::json& column : table["fields"])
            columns << QString::fromStdString(column["name"].get<std::string>());
        QTest::newRow(path.c_str())
            << QString::fromStdString((corpus / path).string()) << columns << lines;
    }
}

void XbaseIndexesTest::corpus() {
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, expected);
    TTable opened;
    opened.setTableName(table.toStdString());
    TableFacts facts;
    try {
        // Opening is what can throw; the facts are assigned afterwards, so in the catch block they
        // are still empty.
        opened.setActive(true);
        facts = opened.Facts();
    } catch (const EngineError&) {
        // A table the header reader refuses (Harbour's 0xE5): its index files on their own,
        // with the columns the independent reader found.
        for (const QString& name : columns) {
            ColumnFacts column;
            column.name = name.toStdString();
            column.system = name == "_NullFlags";
            facts.columns.push_back(column);
        }
        // The same two steps by hand: find the files beside the table, then read them into the
        // facts. The columns must be filled in before this, or no field would be resolved.
        addXbaseIndexFacts(table.toStdString(), findCompanionFiles(table.toStdString()), facts);
    }
    QStringList found = describe(facts.indexes, true);
    // This also holds after the catch block, where no container was read.
    if (!facts.database) {
        // Without the container, primary keys and fields named by a long name are not known:
        // the container's reader adds them.
        for (int i = 0; i < expected.size() && i < found.size(); ++i) {
            QStringList parts = expected[i].split('|');
            const QString expression = parts[3];
            // A field equal to its expression came from the column name itself and is kept. One
            // that differs, such as CUSTNAME for customername, needed the long name and becomes
            // "-".
            if (parts[5] != "-" && parts[5].compare(expression, Qt::CaseInsensitive) != 0)
                parts[5] = "-";
            // The last letter is the primary flag; it is replaced by a dot, so "uc.p" becomes
            // "uc..".
            parts[6].chop(1);
            parts[6] += '.';
            expected[i] = parts.join('|');
        }
    }
    QCOMPARE(found, expected);
    QCOMPARE(warningsOf(facts, WarningCode::IndexUnreadable), QStringList{});
    QCOMPARE(warningsOf(facts, WarningCode::IndexForeign), QStringList{});
    // The one table whose header flags a production index with none beside it (its writer
    // made .ndx files of other names).
    QCOMPARE(warningsOf(facts, WarningCode::IndexMissing).size(),
             table.endsWith("gen-tdbf/TD_L3.dbf") ? 1 : 0);
}

QTEST_GUILESS_MAIN(XbaseIndexesTest)
#include "tst_xbaseindexes.moc"
