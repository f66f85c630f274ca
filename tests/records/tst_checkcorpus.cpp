// Every sample table the header reader opens, checked whole: the records each holds and the
// problems each has, pinned. The damaged ones were damaged by their makers: ZIPCODES.DB is cut
// one block short of its chain; javadbf_bug102 keeps a 512-byte memo file its pointers run
// past; infused_dbase_8c and MEMBRE.DB come without their memo files; phpxbase_vfp's general
// pointers name blocks of the memo file's header; infused_mazovia's records carry NUL for a
// deletion flag; javadbf_numbers2 stores 0, 1 and 2 in a logical; m15's record size does not
// fit its block; many writers leave out the end mark or write bytes after it; FILMS.DB keeps a
// block no chain reaches.
#include <QtTest>

#include "CheckFixture.h"

namespace {

// Checks real sample tables whole and compares each with a pinned record count and a pinned
// summary of its problems. corpus_data turns each entry of Tables whose file is present into a
// test row named after its path, and corpus opens that file through checkPath and compares the
// count first, then the summary. An entry without a file is counted and left out, so a smaller
// corpus passes with fewer rows. Both expectations are exact: a checker that finds one thing more,
// one less, or the same things in another order fails in the row of that table.
struct CorpusTable {
    // Also names the test row, folder included, so that tables of the same file name stay apart:
    // fmemo.db occurs below both companions/paradoxdriver/fields and px/leonhad/fields. Upper and
    // lower case must match the file, since many file systems tell them apart.
    const char* path;  // below the corpus folder
    // Empty for a table that needs none; corpus then passes no password at all, not an empty one.
    const char* password;
    // The records the check could read, which need not be the number the table states: m15 pins 3
    // here and has a record-count problem as well.
    std::uint64_t records;
    // The whole text problemSummary makes, compared letter for letter. Problems come first, joined
    // by commas, then the notes, each with "note " before it; "" means the check found neither.
    // The number after a code is how often it was met, and it can pass the number of records
    // because one record may hold several memos: infused_dbase_8c has 10 records and
    // "memo-missing:20".
    const char* problems;
};

// Entries are filled by position, and three of the four members are strings, so a password and a
// problem text put in each other's place would still compile. A table without problems still needs
// its record count, since an early stop in reading would show there. The files differ widely in
// size, from no records at all to the 43155 of ZIPCODES.DB, and each entry is checked from start
// to end.
constexpr CorpusTable Tables[] = {
        {"companions/dbd-xbase-perl/ndx-char.dbf", "", 28, ""},
        {"companions/dbd-xbase-perl/ndx-date.dbf", "", 297, ""},
        {"companions/dbd-xbase-perl/ndx-num.dbf", "", 594, ""},
        {"companions/dbd-xbase-perl/ntx-char.dbf", "", 68, "note end-mark-missing:1"},
        {"companions/dbd-xbase-perl/rooms.dbf", "", 42, "note bytes-after-end:1"},
        {"companions/dbd-xbase-perl/test.dbf", "", 3, ""},
        {"companions/gen-harbour/cdx/cdxdbt.dbf", "", 300, ""},
        {"companions/gen-harbour/cdx/empty.dbf", "", 0, ""},
        {"companions/gen-harbour/cdx/people.dbf", "", 300, ""},
        {"companions/gen-harbour/cdx/vfppeop.dbf", "", 300, ""},
        {"companions/gen-harbour/ntx/people.dbf", "", 300, ""},
        {"companions/gen-harbour/sixcdx/people.dbf", "", 300, ""},
        {"companions/gen-tdbf/TD_FOX.dbf", "", 300, ""},
        {"companions/gen-tdbf/TD_L3.dbf", "", 300, ""},
        {"companions/gen-tdbf/TD_L4.dbf", "", 300, ""},
        {"companions/gen-tdbf/TD_L4SM.dbf", "", 5, ""},
        {"companions/gen-tdbf/TD_L7.dbf", "", 300, ""},
        {"companions/gen-tdbf/TD_VFP.dbf", "", 300, ""},
        {"companions/gen-xbase64/XB3NDX.DBF", "", 300, ""},
        {"companions/gen-xbase64/XB4BOTH.DBF", "", 120, ""},
        {"companions/gen-xbase64/XB4MDX.DBF", "", 300, ""},
        {"companions/gen-xbase64/XB4SMALL.DBF", "", 5, ""},
        {"companions/go-dbase/database/employees.dbf", "", 3, ""},
        {"companions/paradoxdriver/areas/ZIPCODES.DB", "", 43155, "partial-block:1,block-count:1,block-outside:1,block-link:1,record-count:1"},
        {"companions/paradoxdriver/db/AREACODES.DB", "", 370, ""},
        {"companions/paradoxdriver/db/GENERAL.DB", "", 3, ""},
        {"companions/paradoxdriver/db/ORDERS.DB", "", 224, ""},
        {"companions/paradoxdriver/fields/fmemo.db", "", 2, ""},
        {"companions/paradoxdriver/fields/graphic240.db", "", 1, ""},
        {"companions/paradoxdriver/fields/long.db", "", 3, ""},
        {"companions/paradoxdriver/fields/ole.db", "", 1, ""},
        {"companions/paradoxdriver/geog/tblAC.DB", "", 220, ""},
        {"companions/paradoxdriver/joins/A.db", "", 3, ""},
        {"companions/paradoxdriver/joins/C.DB", "", 3, ""},
        {"companions/paradoxdriver/joins/destination.db", "", 1, ""},
        {"companions/paradoxdriver/joins/fk2.db", "", 0, ""},
        {"companions/paradoxdriver/joins/fk4.db", "", 2, ""},
        {"companions/paradoxdriver/joins/joinb.db", "", 3, ""},
        {"companions/paradoxdriver/joins/origin.db", "", 1, ""},
        {"companions/paradoxdriver/joins/primary.db", "", 0, ""},
        {"companions/paradoxdriver/joins/two.db", "", 0, ""},
        {"companions/paradoxdriver/mtdemo/CUSTOMER.DB", "", 28, ""},
        {"companions/paradoxdriver/mtdemo/FILMS.DB", "", 36, "block-unreached:1"},
        {"companions/paradoxdriver/mtdemo/PAYMENT.DB", "", 54, ""},
        {"companions/paradoxdriver/mtdemo/STORE.DB", "", 4, ""},
        {"companions/paradoxdriver/mtdemo/VIDORDER.DB", "", 50, ""},
        {"companions/xsharp/Runtime/XSharp.Rdd.Tests/TESTNTX2.DBF", "", 5, ""},
        {"companions/xsharp/Runtime/XSharp.Rdd.Tests/dbfs/TEST10K.DBF", "", 10000, ""},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/categories.dbf", "", 8, ""},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/customercustomerdemo.dbf", "", 0, "note end-mark-missing:1"},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/customerdemographics.dbf", "", 0, "note end-mark-missing:1"},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/customers.dbf", "", 91, ""},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/employees.dbf", "", 9, "note end-mark-missing:1"},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/employeeterritories.dbf", "", 49, ""},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/orderdetails.dbf", "", 2155, ""},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/orders.dbf", "", 830, "note end-mark-missing:1"},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/products.dbf", "", 77, "note end-mark-missing:1"},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/region.dbf", "", 4, ""},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/shippers.dbf", "", 3, "note end-mark-missing:1"},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/suppliers.dbf", "", 29, "note end-mark-missing:1"},
        {"companions/xsharp/Runtime/XSharp.VFP/TestData/territories.dbf", "", 53, ""},
        {"companions/xsharp/Tests/CdxValidator/Corrupt1.DBF", "", 3882, ""},
        {"companions/xsharp/Tests/CdxValidator/Corrupt2.dbf", "", 4232, ""},
        {"companions/xsharp/Tests/CdxValidator/Corrupt3.DBF", "", 1134, ""},
        {"companions/xsharp/VfpTestData/categories.dbf", "", 8, ""},
        {"companions/xsharp/VfpTestData/customercustomerdemo.dbf", "", 0, "note end-mark-missing:1"},
        {"companions/xsharp/VfpTestData/customerdemographics.dbf", "", 0, "note end-mark-missing:1"},
        {"companions/xsharp/VfpTestData/customers.dbf", "", 91, ""},
        {"companions/xsharp/VfpTestData/employees.dbf", "", 9, "note end-mark-missing:1"},
        {"companions/xsharp/VfpTestData/employeeterritories.dbf", "", 49, ""},
        {"companions/xsharp/VfpTestData/orderdetails.dbf", "", 2155, ""},
        {"companions/xsharp/VfpTestData/orders.dbf", "", 830, "note end-mark-missing:1"},
        {"companions/xsharp/VfpTestData/products.dbf", "", 77, "note end-mark-missing:1"},
        {"companions/xsharp/VfpTestData/region.dbf", "", 4, ""},
        {"companions/xsharp/VfpTestData/shippers.dbf", "", 3, "note end-mark-missing:1"},
        {"companions/xsharp/VfpTestData/suppliers.dbf", "", 29, "note end-mark-missing:1"},
        {"companions/xsharp/VfpTestData/territories.dbf", "", 53, ""},
        {"dbf/dbasers_KUNDEN-schema-only.DBF", "", 0, ""},
        {"dbf/goklippert_dbase_03.dbf", "", 77, "note end-mark-missing:1"},
        {"dbf/goklippert_dkeza.dbf", "", 1, ""},
        {"dbf/infused_contacts.dbf", "", 5, ""},
        {"dbf/infused_cp1251.dbf", "", 4, ""},
        {"dbf/infused_dbase_02.dbf", "", 9, "note bytes-after-end:1"},
        {"dbf/infused_dbase_03.dbf", "", 14, ""},
        {"dbf/infused_dbase_03_cyrillic.dbf", "", 2, ""},
        {"dbf/infused_dbase_30.dbf", "", 34, ""},
        {"dbf/infused_dbase_31.dbf", "", 77, "note end-mark-missing:1"},
        {"dbf/infused_dbase_32.dbf", "", 1, ""},
        {"dbf/infused_dbase_83.dbf", "", 67, ""},
        {"dbf/infused_dbase_8b.dbf", "", 10, ""},
        {"dbf/infused_dbase_8c.dbf", "", 10, "memo-missing:20"},
        {"dbf/infused_mazovia.dbf", "", 2, "deletion-flag:2"},
        {"dbf/infused_polygon.dbf", "", 1, "note end-mark-missing:1"},
        {"dbf/javadbf_a3.dbf", "", 1, "note end-mark-missing:1"},
        {"dbf/javadbf_agencias.dbf", "", 0, "note end-mark-missing:1"},
        {"dbf/javadbf_bug102.dbf", "", 18, "memo-outside:84"},
        {"dbf/javadbf_continents_no_header_record_terminator.dbf", "", 7, "note end-mark-missing:1"},
        {"dbf/javadbf_gbk.dbf", "", 28, ""},
        {"dbf/javadbf_inventory.dbf", "", 12, ""},
        {"dbf/javadbf_numbers2.dbf", "", 8, "bad-logical:5"},
        {"dbf/javadbf_test_delete.dbf", "", 3, ""},
        {"dbf/laishuol_dbase3_invalid_fields.dbf", "", 2, "note bytes-after-end:1"},
        {"dbf/laishuol_dbase3_invalid_fields_type.dbf", "", 2, "note bytes-after-end:1"},
        {"dbf/laishuol_dbase3_invalid_terminator.dbf", "", 2, "note bytes-after-end:1"},
        {"dbf/phpxbase_Foxpro2.dbf", "", 3, ""},
        {"dbf/phpxbase_dBaseVII.dbf", "", 3, ""},
        {"dbf/phpxbase_dBaseVII_double.dbf", "", 5, ""},
        {"dbf/phpxbase_issue115.dbf", "", 9, ""},
        {"dbf/phpxbase_pr90.dbf", "", 5, ""},
        {"dbf/phpxbase_vfp.dbf", "", 3, "memo-pointer:3"},
        {"dbf/phpxbase_visual_fox_pro6.dbf", "", 0, "note end-mark-missing:1"},
        {"dbf/xsharp_employees.dbf", "", 9, "note end-mark-missing:1"},
        {"dbf/yellowfeather_FolderRoot.dbf", "", 9, "note end-mark-missing:1"},
        {"dbf/yellowfeather_client.dbf", "", 8, "note bytes-after-end:1"},
        {"dbf/yortus_PYACFL.DBF", "", 45, ""},
        {"px/leonhad/areas/AREACODE.DB", "", 239, ""},
        {"px/leonhad/db/AREACODE.DB", "", 135, ""},
        {"px/leonhad/db/AREACODES.DB", "", 370, ""},
        {"px/leonhad/db/CUSTOMER.DB", "", 20, ""},
        {"px/leonhad/db/DECIMAL.DB", "", 9, ""},
        {"px/leonhad/db/GENERAL.DB", "", 3, ""},
        {"px/leonhad/db/ROMAN8.db", "", 1, ""},
        {"px/leonhad/fields/bcd.db", "", 3, ""},
        {"px/leonhad/fields/bytes.db", "", 1, ""},
        {"px/leonhad/fields/date35.db", "", 3, ""},
        {"px/leonhad/fields/date4.db", "", 3, ""},
        {"px/leonhad/fields/date5.db", "", 3, ""},
        {"px/leonhad/fields/fmemo.db", "", 2, ""},
        {"px/leonhad/fields/graphic240.db", "", 1, ""},
        {"px/leonhad/fields/logical.db", "", 4, ""},
        {"px/leonhad/fields/long.db", "", 3, ""},
        {"px/leonhad/fields/memo.db", "", 2, ""},
        {"px/leonhad/fields/ole.db", "", 1, ""},
        {"px/leonhad/fields/time.db", "", 3, ""},
        {"px/leonhad/fields/timestamp.db", "", 2, ""},
        {"px/leonhad/geog/tblsttes.DB", "", 58, ""},
        {"px/leonhad/joins/two.db", "", 0, ""},
        {"px/leonhad/mtdemo/AMOUNT.DB", "", 50, ""},
        {"px/leonhad/mtdemo/EMPLOYEE.DB", "", 21, ""},
        {"px/made/pxl_255fields_v7.db", "", 2, ""},
        {"px/made/pxl_alltypes_v5.db", "", 3, ""},
        {"px/made/pxl_alltypes_v7.db", "", 3, ""},
        {"px/made/pxl_cp1251names_v7.db", "", 2, ""},
        {"px/made/pxl_cp866names_v5.db", "", 2, ""},
        {"px/made/pxl_edges_v7.db", "", 0, ""},
        {"px/made/pxl_empty_v5.db", "", 0, ""},
        {"px/made/pxl_encrypted_v5_Paradox.db", "Paradox", 3, ""},
        {"px/made/pxl_encrypted_v7_secret.db", "secret", 3, ""},
        {"px/made/pxl_keyed_v7.db", "", 4, ""},
        {"px/malformed/m12_fieldtype_0x07.db", "", 4, ""},
        {"px/malformed/m13_alpha_len0.db", "", 4, ""},
        {"px/malformed/m15_recordsize_mismatch.db", "", 3, "block-records:1,record-count:1"},
        {"px/teverett/MEMBRE.DB", "", 6, "memo-missing:8"},
        {"px/teverett/PCL.DB", "", 161, ""},
};

}  // namespace

class TestCheckCorpus : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the data for corpus by this name, the test's own name with _data added.
    // Renaming one of the two without the other would leave corpus without its columns and rows.
    void corpus_data();
    void corpus();
};

void TestCheckCorpus::corpus_data() {
    // The names and types of these columns have to match the QFETCH lines in corpus, which look
    // them up by name and insist on the same type.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    // quint64 and std::uint64_t can be different types of the same width: on 64-bit Linux the
    // first is unsigned long long, the second unsigned long. Qt Test compares types and not
    // widths, so the column, the row value and the fetched variable all use quint64.
    QTest::addColumn<quint64>("records");
    QTest::addColumn<QString>("problems");
    // The repository's own tests/data holds only the tables whose licences let them in.
    int absent = 0;
    for (const CorpusTable& table : Tables) {
        // TABULIX_CORPUS is a string literal given by the build; the compiler joins it with "/"
        // before the path is added.
        const QString path = QString(TABULIX_CORPUS "/") + table.path;
        // A missing file leaves its row out instead of failing it. The price is that a misspelt
        // path in Tables shows up only in the count of absent tables below.
        if (!QFile::exists(path)) {
            ++absent;
            continue;
        }
        // The values have to come in the order the columns were added. The plain C strings are
        // stored as QString, the type of their columns, and the braces turn the count into quint64
        // without allowing a narrowing conversion.
        QTest::newRow(table.path) << path << table.password << quint64{table.records}
                                  << table.problems;
    }
    // Said once with the total, so that a run over part of the tables can be told from a run over
    // all of them.
    if (absent > 0)
        qInfo("%d tables of the shared corpus are not in %s: skipped", absent, TABULIX_CORPUS);
}

void TestCheckCorpus::corpus() {
    QFETCH(QString, path);
    QFETCH(QString, password);
    QFETCH(quint64, records);
    QFETCH(QString, problems);
    // checkPath hands the password both to the engine, for opening, and to the check, for reading
    // the blocks. An empty text becomes nullopt so that a prompt from the engine is answered with
    // no password. encodeName gives the path in the bytes the file system uses, which matters for
    // names outside ASCII.
    const CheckResult result =
        checkPath(QFile::encodeName(path).toStdString(), {},
                  password.isEmpty() ? std::nullopt : std::optional(password.toStdString()));
    // Compared first: when the count is off, QCOMPARE leaves the function here, and the failure
    // shows the two numbers and not the problem text.
    QCOMPARE(result.recordsRead, records);
    // Notes are part of this text, so a table that stays sound but gains or loses a note, such as
    // end-mark-missing, fails here too.
    QCOMPARE(problemSummary(result), problems);
}

// Starts a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCheckCorpus)
#include "tst_checkcorpus.moc"
