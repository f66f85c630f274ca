// The report's exact text, and how it behaves when opening or adding a line fails.
#include <QtTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "BuildInfo.h"
#include "FileMask.h"
#include "MessageText.h"
#include "ReadableText.h"
#include "ReportLines.h"
#include "StructureReport.h"
#include "TableStructure.h"

namespace {

// In-memory table whose open can be made to fail. An open attempt is counted before the failure is
// thrown, and `active` changes only after that point, so a failed open leaves the table closed but
// still counted.
class FakeTable final : public TableStructure {
public:
    std::string name;
    std::vector<TFieldDef> fields;
    bool failOpen = false;
    int opens = 0;
    bool active = false;

    const std::string& TableName() const override { return name; }
    bool Active() const override { return active; }
    void setActive(bool value) override {
        if (value) {
            ++opens;
            if (failOpen)
                throw std::runtime_error("cannot open");
        }
        active = value;
    }
    const std::vector<TFieldDef>& FieldDefs() const override { return fields; }
};

// Refuses the line that would bring the total past `capacity` lines.
class Lines final : public ReportLines {
public:
    // Starts with one line already in place, so a test can tell a report that never cleared the
    // lines from one that cleared them and wrote nothing.
    std::vector<std::string> lines{"typed by the user"};
    std::size_t capacity = SIZE_MAX;

    void Clear() override { lines.clear(); }
    void Add(std::string_view line) override {
        // The check comes before the append, so a refused line leaves the earlier ones as they
        // were and `Add` never takes the total past `capacity`.
        if (lines.size() >= capacity)
            throw std::runtime_error("line refused");
        lines.emplace_back(line);
    }
};

// The three closing lines of a report: a blank, the notice, a blank. The space after the notice is
// part of the expected text, because the tests compare whole strings.
std::vector<std::string> footer() {
    return {"", "Structure printed with (Tabulix) " + std::string(BuildInfo::CopyrightNotice) + " ",
            ""};
}

}  // namespace

class StructureReportTest : public QObject {
    Q_OBJECT

private slots:
    void writesEachColumnAsASixLineBlock() {
        FakeTable table;
        table.name = "/data/ORDERS.DB";
        table.fields = {{"Company", ftString, 30, 0}, {"Amount", ftFloat, 0, 0}};
        Lines lines;
        writeStructureReport(table.name, table, lines);

        // Two header lines come first, then six for each column: number, name, size, type,
        // precision and a blank. The footer opens with a blank of its own, so two blanks stand
        // between the last column and the notice.
        std::vector<std::string> expected = {
            "The fields of table /data/ORDERS.DB are :",
            "",
            "Field 1",
            "+- Field name   = Company",
            "+- Size of field  = 30",
            "+- Type of field = Character or string field",
            "+- Precision     = 0",
            "",
            "Field 2",
            "+- Field name   = Amount",
            "+- Size of field  = 0",
            "+- Type of field = Floating-point numeric field",
            "+- Precision     = 0",
            "",
        };
        for (const auto& line : footer())
            expected.push_back(line);
        QCOMPARE(lines.lines, expected);
        // The report opens the table itself and has to leave it closed.
        QVERIFY(!table.active);
    }

    void writesExtremeNumbersAndEveryKindText() {
        FakeTable table;
        table.name = "/t.dbf";
        // One column for each kind, in enum order, so the column at index k has kind k. The
        // precision is written as a subtraction because 2147483648 does not fit a 32-bit int, and
        // negating that literal would give a wider type.
        for (int kind = 0; kind < int(FieldTypeCount); ++kind)
            table.fields.push_back({"F", TFieldType(kind), 65535, -2147483647 - 1});
        Lines lines;
        writeStructureReport(table.name, table, lines);

        // Two header lines, six for each column and three for the footer.
        QCOMPARE(lines.lines.size(), 2 + 6 * FieldTypeCount + 3);
        QCOMPARE(lines.lines[4], std::string("+- Size of field  = 65535"));
        QCOMPARE(lines.lines[5], std::string("+- Type of field = unknown or undetermined"));
        QCOMPARE(lines.lines[6], std::string("+- Precision     = -2147483648"));
        // Kind 29 has its block at 2 + 6 * 29 = 176, and the type is the fourth line of a block,
        // hence + 3, which gives index 179.
        QCOMPARE(lines.lines[2 + 6 * 29 + 3], std::string("+- Type of field = DataSet field}"));
    }

    void tableWithoutColumnsGivesHeaderAndFooterOnly() {
        FakeTable table;
        table.name = "/empty.db";
        Lines lines;
        writeStructureReport(table.name, table, lines);
        std::vector<std::string> expected = {"The fields of table /empty.db are :", ""};
        for (const auto& line : footer())
            expected.push_back(line);
        QCOMPARE(lines.lines, expected);
    }

    void noSelectionLeavesEverythingAlone() {
        FakeTable table;
        Lines lines;
        // An empty name must return before the table is touched: no open is attempted and the text
        // already there is kept.
        writeStructureReport("", table, lines);
        QCOMPARE(table.opens, 0);
        QCOMPARE(lines.lines, std::vector<std::string>{"typed by the user"});
    }

    void failedOpenKeepsThePreviousLines() {
        FakeTable table;
        table.name = "/bad.dbf";
        table.failOpen = true;
        Lines lines;
        // Passes only if the table is opened before the old lines are cleared. With the order
        // swapped, a failed open would wipe the previous text.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeStructureReport(table.name, table, lines));
        QCOMPARE(lines.lines, std::vector<std::string>{"typed by the user"});
        QVERIFY(!table.active);
    }

    void refusedLineStopsTheReportAndClosesTheTable() {
        FakeTable table;
        table.name = "/t.dbf";
        table.fields = {{"A", ftDate, 0, 0}, {"B", ftDate, 0, 0}};
        Lines lines;
        // Room for the two header lines, "Field 1", the name and the size. The type line would be
        // the sixth and is refused. The count works out only because the typed line was cleared
        // first.
        lines.capacity = 5;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeStructureReport(table.name, table, lines));
        QCOMPARE(lines.lines.size(), std::size_t(5));
        QCOMPARE(lines.lines[4], std::string("+- Size of field  = 0"));
        // The exception leaves the report halfway, so closing the table must not depend on
        // reaching the end of the function.
        QVERIFY(!table.active);
    }

    void twiceGivesOneReport() {
        FakeTable table;
        table.name = "/t.dbf";
        table.fields = {{"A", ftBCD, 2, 12}};
        Lines lines;
        writeStructureReport(table.name, table, lines);
        const auto first = lines.lines;
        // The second run has to clear the first one's lines. Appending would double the report.
        writeStructureReport(table.name, table, lines);
        QCOMPARE(lines.lines, first);
    }

    void oddFileNamesStayOnTheHeaderLine() {
        FakeTable table;
        table.name = "/data/bad\xFF name\nwith break.dbf";
        Lines lines;
        writeStructureReport(table.name, table, lines);
        QCOMPARE(lines.lines[0],
                 std::string("The fields of table /data/bad\uFFFD name\uFFFDwith break.dbf are :"));
    }

    // Qt Test runs the function of the same name without `_data` once for each row, and a failure
    // is reported with the row's name.
    void readableTextReplacesWhatCannotBeShown_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("Company") << "Company";
        QTest::newRow("utf-8 kept") << QByteArray("\xD0\x98\xD0\xBC\xD1\x8F") << "Имя";
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << "\U0001F600";
        QTest::newRow("latin-1 byte") << QByteArray("Mari\xE9") << "Mari\uFFFD";
        // D0 announces a two-byte sequence, but the text ends before its second byte.
        QTest::newRow("cut sequence") << QByteArray("a\xD0") << "a\uFFFD";
        // Bytes that form no valid sequence are replaced one by one: two here, three for the
        // surrogate below.
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << "\uFFFD\uFFFD";
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "\uFFFD\uFFFD\uFFFD";
        QTest::newRow("tab and delete") << QByteArray("a\tb\x7F") << "a\uFFFDb\uFFFD";
        // Only the escape byte is replaced. The rest of the sequence is printable and stays as
        // plain text.
        QTest::newRow("escape sequence") << QByteArray("a\x1B[2Jb") << "a\uFFFD[2Jb";
        // Valid UTF-8 for a control character, so the two bytes give one replacement. The literal
        // is split because a hex escape takes in every hex digit that follows, and the "2" would
        // become part of it.
        QTest::newRow("c1 csi") << QByteArray("a\xC2\x9B" "2Jb") << "a\uFFFD2Jb";
        QTest::newRow("no-break space kept") << QByteArray("a\xC2\xA0") << "a\u00A0";
        QTest::newRow("right-to-left override")
            << QByteArray("report\xE2\x80\xAE" "ftp.dbf") << "report\uFFFDftp.dbf";
        QTest::newRow("isolates and marks") << QByteArray("\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C")
                                            << "\uFFFDx\uFFFD\uFFFD\uFFFD";
        QTest::newRow("right-to-left letters kept") << QByteArray("\xD7\xA9\xD7\x9D") << "\u05E9\u05DD";
        QTest::newRow("line and paragraph separators")
            << QByteArray("a\xE2\x80\xA8" "b\xE2\x80\xA9" "c") << "a\uFFFDb\uFFFDc";
        QTest::newRow("text area frame marks") << QByteArray("a\xEF\xB7\x90" "b\xEF\xB7\x91")
                                               << "a\uFFFDb\uFFFD";
        // These share their first two bytes with the right-to-left override and the separators
        // above, so a filter has to look at the whole character, not at its prefix.
        QTest::newRow("dashes and quotes kept") << QByteArray("a\xE2\x80\x94\xE2\x80\x9C") << "a\u2014\u201C";
    }
    void readableTextReplacesWhatCannotBeShown() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(readableText(bytes.toStdString())), shown);
    }

    // The table mask as folder listings apply it: any case, bytes that are not UTF-8 allowed.
    void fileMaskMatchesTableNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("mask");
        QTest::addColumn<bool>("matches");
        QTest::newRow("dbase") << QByteArray("a.dbf") << QByteArray("*.dbf;*.db") << true;
        QTest::newRow("paradox, mixed case")
            << QByteArray("B.Db") << QByteArray("*.dbf;*.db") << true;
        // The star has to pass over a byte that does not decode, and the extension still has to
        // match in the other case.
        QTest::newRow("not utf-8") << QByteArray("caf\xE9.DBF") << QByteArray("*.dbf;*.db") << true;
        QTest::newRow("index") << QByteArray("b.px") << QByteArray("*.dbf;*.db") << false;
        // A pattern must cover the name to its end, so matching just the first part is not enough.
        QTest::newRow("longer extension")
            << QByteArray("a.dbfx") << QByteArray("*.dbf;*.db") << false;
        QTest::newRow("extension only in the middle")
            << QByteArray("a.db.bak") << QByteArray("*.dbf;*.db") << false;
        // If the star stops at the first ".db", another ".db" is left over. The matcher has to go
        // back and let the star take "a.db".
        QTest::newRow("star backs off") << QByteArray("a.db.db") << QByteArray("*.db") << true;
        // The letter is two bytes long, so "?" has to step by characters, not bytes.
        QTest::newRow("question mark, one character")
            << QByteArray("\xD0\x98.db") << QByteArray("?.db") << true;
        QTest::newRow("question mark, not two")
            << QByteArray("ab.db") << QByteArray("?.db") << false;
        // Nothing between the separators means no pattern at all, not one that matches every name.
        QTest::newRow("empty patterns") << QByteArray("a.db") << QByteArray(";;") << false;
    }
    void fileMaskMatchesTableNames() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, mask);
        QFETCH(bool, matches);
        QCOMPARE(matchesFileMask(name.toStdString(), mask.toStdString()), matches);
    }

    // A stop is added after a letter, a digit, "?" and ":", but not after ".", "!" or ")". An
    // empty message stays empty instead of turning into a lone stop.
    void fullStopFollowsTheLastByte_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "not found" << "not found.";
        QTest::newRow("digit") << "code 5" << "code 5.";
        QTest::newRow("question") << "why?" << "why?.";
        QTest::newRow("colon") << "path:" << "path:.";
        QTest::newRow("full stop") << "done." << "done.";
        QTest::newRow("bang") << "stop!" << "stop!";
        QTest::newRow("paren") << "(see above)" << "(see above)";
        QTest::newRow("empty") << "" << "";
    }
    void fullStopFollowsTheLastByte() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(withFullStop(message.toStdString())), shown);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(StructureReportTest)
#include "tst_structurereport.moc"
