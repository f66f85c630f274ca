// The writers over the facts model: JSON keys and values, CREATE TABLE per native type and
// dialect, and the readable text.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CreateTableSql.h"
#include "FactsJson.h"
#include "FactsText.h"
#include "JsonString.h"
#include "RowScriptSql.h"
#include "SqlNames.h"
#include "SqlScript.h"

namespace {

// Builds a column with number 1 and type name "Some type" whatever the arguments, so a table of
// several columns needs numbered() or its own assignments to tell them apart. Key, system, binary,
// nullable and the rules stay at the defaults of ColumnFacts; a test sets the one it is about on
// the returned copy.
ColumnFacts column(std::string name, std::uint8_t nativeType, TFieldType kind,
                   std::uint16_t length = 0, std::uint8_t decimals = 0) {
    ColumnFacts facts;
    facts.number = 1;
    facts.name = std::move(name);
    facts.nativeType = nativeType;
    facts.kind = kind;
    facts.length = length;
    facts.decimals = decimals;
    // Size repeats the length for ftString and is 0 for any other kind, so C(30) has size 30 while
    // an integer of length 4 has size 0.
    facts.size = kind == ftString ? length : 0;
    facts.nativeTypeName = "Some type";
    return facts;
}

// The fixed path decides the SQL table name wherever a test does not replace it:
// "/data/CUSTOMER.DBF" gives "CUSTOMER". A test that needs two tables in one script must set
// another path on one of them, or the second is renamed. The columns are taken by value and moved
// in, so a caller's own column objects stay as they were.
TableFacts tableWith(TableFormat format, std::vector<ColumnFacts> columns) {
    TableFacts facts;
    facts.path = "/data/CUSTOMER.DBF";
    facts.format = format;
    facts.columns = std::move(columns);
    return facts;
}

// Reads one line of writer output back through Qt's parser, so the tests compare values rather
// than the bytes of the line. The text goes in by its length, not up to a zero byte. A parse error
// ends the whole run through qFatal, because this helper returns a value and cannot use the
// QVERIFY family, which returns from a void function.
QJsonObject parsed(const std::string& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("not JSON: %s", line.c_str());
    return document.object();
}

// The one column line of a CREATE TABLE statement, without its indentation and the native
// type's comment (after the line naming the file and the CREATE TABLE line).
QString columnLine(const TableFacts& facts, SqlDialect dialect) {
    const QString statement = QString::fromStdString(createTableSql(facts, dialect));
    return statement.section('\n', 2, 2).section(" -- ", 0, 0).trimmed();
}

// The quoted names that start the column lines of every CREATE TABLE statement in sql.
QStringList columnNames(const std::string& sql) {
    QStringList names;
    // The inner group takes a doubled quote as one unit, so "Sub ""part""" is matched whole
    // instead of ending at the first quote inside it. The capture keeps the outer quotes. A line
    // for CONSTRAINT or FOREIGN KEY also has two spaces in front but then a letter, so it does not
    // count as a column.
    static const QRegularExpression line(R"(^  ("(?:[^"]|"")*") )",
                                         QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(QString::fromStdString(sql)); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

// The name of each table that sql creates, in order.
QStringList tableNames(const std::string& sql) {
    QStringList names;
    // The blank and bracket after the closing quote are part of the pattern, and the multiline
    // option lets ^ match at the start of any line, so one script with many statements gives its
    // table names in the order they are created. Names come back with their quotes, as the
    // expected lists have them.
    static const QRegularExpression statement(R"(^CREATE TABLE ("(?:[^"]|"")*") \()",
                                              QRegularExpression::MultilineOption);
    for (auto match = statement.globalMatch(QString::fromStdString(sql)); match.hasNext();)
        names << match.next().captured(1);
    return names;
}

// Gives a column its place in the table. The column comes in by value, so the caller's object
// keeps its number. The number is visible in the SQL when a column has no name: number 3 becomes
// "column_3".
ColumnFacts numbered(ColumnFacts column, std::uint32_t number) {
    column.number = number;
    return column;
}

// Paradox CUSTOMER.DB keyed on CustNo, and ORDERS.DB beside it with a CustNo that may refer to
// it (the references are each test's).
TableFacts customerTable() {
    ColumnFacts custNo = numbered(column("CustNo", 0x04, ftInteger, 4), 1);
    // The key flag alone gives this table its primary key, as it has no index facts. The foreign
    // key tests rely on it, because a reference is written just when its fields match the parent's
    // key.
    custNo.key = true;
    TableFacts customer = tableWith(TableFormat::Paradox, {custNo});
    // The folder matters as well as the name: a child looks for its parent in its own folder, and
    // ordersTable() lies in /data too. A test that moves this table to /old thereby makes it a
    // table the orders do not refer to.
    customer.path = "/data/CUSTOMER.DB";
    return customer;
}

// The columns are chosen for the references put on them. OrderNo and CustNo are integers of length
// 4, like the parent's key, so either may refer to it; Note is a string and is the case where the
// types do not match. The table has no key of its own, so its CREATE TABLE ends with the columns
// or the foreign keys.
TableFacts ordersTable() {
    TableFacts orders = tableWith(
        TableFormat::Paradox, {numbered(column("OrderNo", 0x04, ftInteger, 4), 1),
                               numbered(column("CustNo", 0x04, ftInteger, 4), 2),
                               numbered(column("Note", 0x01, ftString, 9), 3)});
    orders.path = "/data/ORDERS.DB";
    return orders;
}

// A Visual FoxPro table in a container, with a structural index, rules and a foreign key, and
// a Paradox key file: what the companion readers fill in, built by hand.
TableFacts tableWithCompanions() {
    // The three columns cover the three states of a rule: CUSTID is required, NAME is said not to
    // be, and NOTE has no rules at all. The writers must keep "no" and "not known" apart, so
    // leaving NOTE empty is as much a part of the data as the values on the other two.
    ColumnFacts id = column("CUSTID", 'I', ftInteger, 4);
    id.rules->longName = "customer_id";
    id.rules->required = true;
    id.rules->minimum = "1";
    id.rules->maximum = "99999";
    ColumnFacts name = column("NAME", 'C', ftString, 30);
    name.number = 2;
    name.rules->required = false;
    name.rules->defaultValue = "\"unknown\"";
    name.rules->rule = "!EMPTY(NAME)";
    // The escape byte stands in the middle of the text, so a writer has to deal with it: JSON
    // gives it back after escaping, while the readable text shows U+FFFD in its place.
    name.rules->comment = "as on the \x1B[2Jinvoice";
    name.rules->picture = "&&&";
    name.rules->lookup = "NAMES.DB";
    ColumnFacts plain = column("NOTE", 'C', ftString, 10);
    plain.number = 3;
    TableFacts facts = tableWith(TableFormat::Xbase, {id, name, plain});
    // The entries are filled by position: file, type, tag, expression, filter, fields, direction
    // per field, then unique, candidate, descending and primary. The four flags at the end are
    // easy to swap: "true, false, false, true" on CUST.PX means unique and primary, while the
    // single true on NAME means descending.
    facts.indexes = {
        {"CUST.CDX",
         IndexType::Cdx,
         "CUSTID",
         "CUSTID",
         std::nullopt,
         std::vector<std::string>{"CUSTID"},
         {},
         true,
         true,
         false,
         true},
        {"CUST.CDX",
         IndexType::Cdx,
         "NAME",
         "UPPER(NAME)",
         "!DELETED()",
         std::nullopt,
         {},
         false,
         false,
         true,
         false},
        {"CUST.PX",
         IndexType::Px,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::vector<std::string>{"CUSTID", "NAME"},
         {},
         true,
         false,
         false,
         true},
    };
    // By position: the child's fields, the parent table, the parent's fields, the update rule and
    // the delete rule. The first reference leaves out the delete rule; the second leaves out the
    // parent's fields and the update rule, so between them the absent case of these three optional
    // parts is met.
    facts.references = {
        {{"REGION", "CITY"},
         "regions",
         std::vector<std::string>{"ID", "CITY"},
         "cascade",
         std::nullopt},
        {{"AGENT"}, "agents", std::nullopt, std::nullopt, "restrict"},
    };
    // The container is found and gives the table the long name "customers", which the SQL writers
    // use instead of the file's name. The comment is left out, so a test that wants one sets it on
    // its copy.
    facts.database = DatabaseFacts{"shop.dbc", true, "customers", std::nullopt};
    return facts;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. Where a slot has a partner ending
// in _data, that one is called first and the test then runs once per row it added. QFETCH finds a
// value by the column's name and type, so both must agree with addColumn. A failed QCOMPARE or
// QVERIFY leaves the current slot at once, and later checks in it do not run for that row.
class ExportTest : public QObject {
    Q_OBJECT

private slots:
    void writesOneJsonObjectPerTable() {
        TableFacts facts = tableWith(TableFormat::Xbase, {column("ID", 'I', ftAutoInc, 4)});
        facts.columns[0].autoIncrement = AutoIncrementFacts{42, 2};
        // A plain false, unlike an unset value, has to reach the JSON as false. The Paradox test
        // below leaves nullable unset and expects null.
        facts.columns[0].nullable = false;
        facts.codePage = {"CP1252", CodePageSource::LanguageDriver};
        facts.files.memo = MemoFileFacts{"CUSTOMER.FPT", false};
        facts.files.indexes = {"CUSTOMER.CDX"};
        facts.warn(WarningCode::MemoMissing, "no memo");
        // The byte E9 followed by "n" is not valid UTF-8, so the path cannot be given back as
        // text. "path" then holds a readable form with U+FFFD for that byte and for the line feed,
        // and "pathBytes" holds the nine and more original bytes in base64, from which a script
        // can open the file.
        const std::string line = factsJson("/data/Kund\xE9n\n.dbf", facts);
        // One table is one line, so a raw line feed from the path would cut the object in two for
        // a reader that takes the output line by line.
        QVERIFY(line.find('\n') == std::string::npos);
        const QJsonObject table = parsed(line);
        QCOMPARE(table["path"].toString(), "/data/Kund\uFFFDn\uFFFD.dbf");
        QCOMPARE(QByteArray::fromBase64(table["pathBytes"].toString().toLatin1()),
                 QByteArray("/data/Kund\xE9n\n.dbf"));
        QCOMPARE(table["format"].toString(), "xbase");
        QVERIFY(table["lastUpdate"].isNull());
        QVERIFY(table["paradox"].isNull());
        QCOMPARE(table["codePage"].toObject()["source"].toString(), "languageDriver");
        const QJsonObject field = table["fields"].toArray()[0].toObject();
        QCOMPARE(field["nativeType"].toString(), "I");
        QCOMPARE(field["kind"].toString(), "ftAutoInc");
        QCOMPARE(field["kindText"].toString(), "Auto-incrementing 32-bit integer counter field");
        // The default handed to toBool is the opposite of the wanted value. A missing key or a
        // value of another type would come back as true here and fail, where plain toBool() would
        // return false and pass.
        QCOMPARE(field["nullable"].toBool(true), false);
        QCOMPARE(field["autoIncrement"].toObject()["next"].toInt(), 42);
        QCOMPARE(field["autoIncrement"].toObject()["step"].toInt(), 2);
        const QJsonObject memo = table["files"].toObject()["memo"].toObject();
        QCOMPARE(memo["name"].toString(), "CUSTOMER.FPT");
        QCOMPARE(memo["found"].toBool(true), false);
        QCOMPARE(table["warnings"].toArray()[0].toObject()["code"].toString(), "memo-missing");
    }

    void writesParadoxTypesAsNumbersAndUnknownNullableAsNull() {
        TableFacts facts = tableWith(TableFormat::Paradox, {column("Name", 0x01, ftString, 20)});
        // The Paradox part is optional; making it, even with default values, turns the "paradox"
        // entry from null into an object.
        facts.paradox.emplace();
        facts.lastUpdate = "2020-06-23";
        const QJsonObject table = parsed(factsJson("T.DB", facts));
        const QJsonObject field = table["fields"].toArray()[0].toObject();
        // For Paradox the native type is a numeric code, so 0x01 is written as the JSON number 1.
        // For xBase it is a letter and is written as a string such as "I". A script must look at
        // "format" before it reads this entry.
        QCOMPARE(field["nativeType"].toInt(), 1);
        QVERIFY(field["nullable"].isNull());
        QVERIFY(field["autoIncrement"].isNull());
        QCOMPARE(table["lastUpdate"].toString(), "2020-06-23");
        QVERIFY(table["paradox"].isObject());
    }

    // Names and paths come back as they went in, whether written as they are or escaped, and
    // however far they overrun the room set aside for a table.
    void stringsComeBackAsWritten_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "CUSTOMER";
        QTest::newRow("quote and backslash") << "A\"B\\C";
        QTest::newRow("not ASCII") << QStringLiteral("Größe 名前");
        // The 20000 plain characters run far past any modest buffer, and the quote behind them
        // needs an escape, so the escaping is also tried after the output has had to grow.
        QTest::newRow("longer than the room for a table") << QString(20000, 'x') + "\"";
    }
    void stringsComeBackAsWritten() {
        QFETCH(QString, text);
        const std::string bytes = text.toStdString();
        // The same name is used for two columns. The second shows that what follows a long or
        // escaped string is still in place, and its native type "N", read further down, shows the
        // same for the values after the name.
        TableFacts facts = tableWith(
            TableFormat::Xbase, {column(bytes, 'C', ftString, 10), column(bytes, 'N', ftBCD, 5)});
        const QJsonObject table = parsed(factsJson("/data/" + bytes + ".dbf", facts));
        QCOMPARE(table["path"].toString(), "/data/" + text + ".dbf");
        const QJsonArray fields = table["fields"].toArray();
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0].toObject()["name"].toString(), text);
        QCOMPARE(fields[1].toObject()["name"].toString(), text);
        QCOMPARE(fields[1].toObject()["nativeType"].toString(), "N");
        // The same bytes serve as path and as message here. errorJson takes the path first and the
        // message second.
        QCOMPARE(parsed(errorJson(bytes, bytes))["error"].toString(), text);
    }

    void writesErrorsWithTheirLinesKept() {
        // The two arguments carry the same escape byte but are treated differently. The path is
        // valid UTF-8, so it comes back exactly and needs no "pathBytes". The message is meant for
        // reading: its line feed stays, and the escape byte becomes U+FFFD.
        const QJsonObject error =
            parsed(errorJson("/t/\x1B[2Jx.dbf", "the table file does not exist\n/t/\x1B[2Jx.dbf"));
        // QJsonObject gives its keys sorted, so this compares the set of keys and not the order in
        // which errorJson writes them.
        QCOMPARE(error.keys(), (QStringList{"error", "path", "pathBytes"}));
        QCOMPARE(error["path"].toString(), "/t/\x1B[2Jx.dbf");
        QVERIFY(error["pathBytes"].isNull());
        QCOMPARE(error["error"].toString(), "the table file does not exist\n/t/\uFFFD[2Jx.dbf");
    }

    // Every string is escaped so that a JSON reader gets valid UTF-8 back exactly and a
    // terminal that shows the line meets no control byte; anything else is shown readably and
    // never stops the writer.
    void escapesStringsWithoutLossOrControlBytes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("quote and backslash")
            << QByteArray("a\"b\\c") << "a\"b\\c" << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("short escapes")
            << QByteArray("\b\f\n\r\t") << "\b\f\n\r\t" << QByteArray("\"\\b\\f\\n\\r\\t\"");
        QTest::newRow("other controls, DEL")
            << QByteArray("\x01\x1B[2J\x7F") << QString("\x01\x1B[2J\x7F")
            << QByteArray("\"\\u0001\\u001b[2J\\u007f\"");
        QTest::newRow("C1 control, 8-bit CSI")
            << QByteArray("x\xC2\x9By\xC2\xA0") << QString("x\u009By\u00A0")
            << QByteArray("\"x\\u009by\xC2\xA0\"");
        QTest::newRow("UTF-8 as it is")
            << QStringLiteral("Größe").toUtf8() << QStringLiteral("Größe")
            << "\"" + QStringLiteral("Größe").toUtf8() + "\"";
        // One invalid byte changes how the whole string is written. Here FF is invalid and C3 is a
        // lead byte with nothing after it, so the text is made readable, and the line feed between
        // them becomes U+FFFD too. In the valid string of the second row the same line feed is
        // kept as \n.
        QTest::newRow("invalid bytes") << QByteArray("a\xFF\n\xC3") << "a\uFFFD\uFFFD\uFFFD"
                                       << QByteArray("\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
    }
    void escapesStringsWithoutLossOrControlBytes() {
        QFETCH(QByteArray, text);
        QFETCH(QString, read);
        QFETCH(QByteArray, written);
        std::string out;
        appendJsonString(out, text.toStdString());
        QCOMPARE(QByteArray::fromStdString(out), written);
        // The string is wrapped in an array because QJsonDocument takes an array or an object at
        // the top, not a bare string. Parsing "written" is as good as parsing the output, as the
        // comparison above has just shown them equal.
        const QJsonDocument document = QJsonDocument::fromJson("[" + written + "]");
        QCOMPARE(document.array().at(0).toString(), read);
    }

    // Base64 turns three bytes into four characters, so the lengths 0 to 3 cover no output, two
    // padding signs, one and none: "f" is "Zg==", "fo" is "Zm8=" and "foo" is "Zm9v". Four bytes
    // start a second group.
    void encodesBase64_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one") << QByteArray("f");
        QTest::newRow("two") << QByteArray("fo");
        QTest::newRow("three") << QByteArray("foo");
        // The length is given because the third byte is zero; without it QByteArray would stop
        // there and hold two bytes. The bytes above 7F would also show a mistake with signed
        // characters when they are shifted.
        QTest::newRow("four, high bytes") << QByteArray("\xFF\xFE\x00\x80", 4);
    }
    void encodesBase64() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(base64(bytes.toStdString())), bytes.toBase64());
    }

    // Two paths that read the same once made readable stay apart by their bytes; a table whose
    // texts are not UTF-8 (a code page name from --encoding, a message) still gives its line.
    void keepsPathsApartAndNeverFailsOnText() {
        TableFacts facts = tableWith(TableFormat::Xbase, {column("A\xFF", 'C', ftString, 1)});
        facts.codePage = {"UTF-8//\xFF", CodePageSource::Option};
        facts.warn(WarningCode::InvalidNameBytes, "not valid in UTF-8//\xFF\x1B[31m");
        const QJsonObject first = parsed(factsJson("/t/a\xFF.dbf", facts));
        const QJsonObject second = parsed(factsJson("/t/a\xFE.dbf", facts));
        QCOMPARE(first["path"], second["path"]);
        QCOMPARE(first["pathBytes"].toString(), QByteArray("/t/a\xFF.dbf").toBase64());
        QCOMPARE(second["pathBytes"].toString(), QByteArray("/t/a\xFE.dbf").toBase64());
        QCOMPARE(first["codePage"].toObject()["name"].toString(), "UTF-8//\uFFFD");
        // The message has two bytes that cannot be shown, the invalid FF and the escape byte after
        // it. They become one U+FFFD apiece, and the rest of the terminal sequence, "[31m", stays
        // as harmless text.
        QCOMPARE(first["warnings"].toArray()[0].toObject()["message"].toString(),
                 "not valid in UTF-8//\uFFFD\uFFFD[31m");
        QCOMPARE(first["fields"].toArray()[0].toObject()["name"].toString(), "A\uFFFD");
    }

    // Every index tag in order, each column's rules (null where no file says, false where one
    // says no), foreign keys and the container, under the names scripts rely on.
    void writesIndexesRulesReferencesAndDatabase() {
        const QJsonObject table = parsed(factsJson("/data/CUST.DBF", tableWithCompanions()));
        const QJsonArray indexes = table["indexes"].toArray();
        QCOMPARE(indexes.size(), 3);
        const QJsonObject key = indexes[0].toObject();
        // An index has the same ten keys whether or not its file tells their values. What is not
        // known is null, as "filter" is here, so a script can read a key without first asking
        // whether it exists.
        QCOMPARE(key.keys(), (QStringList{"candidate", "descending", "expression", "fields", "file",
                                          "filter", "primary", "tag", "type", "unique"}));
        QCOMPARE(key["file"].toString(), "CUST.CDX");
        QCOMPARE(key["type"].toString(), "cdx");
        QCOMPARE(key["fields"].toArray(), QJsonArray{"CUSTID"});
        QVERIFY(key["filter"].isNull());
        QVERIFY(key["unique"].toBool() && key["candidate"].toBool() && key["primary"].toBool());
        QVERIFY(!key["descending"].toBool(true));
        const QJsonObject byName = indexes[1].toObject();
        QCOMPARE(byName["expression"].toString(), "UPPER(NAME)");
        QCOMPARE(byName["filter"].toString(), "!DELETED()");
        // This tag's key is an expression, UPPER(NAME), and no field list was given for it. The
        // list is then null and not an empty array, which keeps "not resolved to fields" apart
        // from "no fields".
        QVERIFY(byName["fields"].isNull());
        QVERIFY(byName["descending"].toBool());
        const QJsonObject paradox = indexes[2].toObject();
        // A Paradox index is the opposite case: it names its fields and has neither tag nor
        // expression, so a script must be ready to take the key from either place.
        QVERIFY(paradox["tag"].isNull() && paradox["expression"].isNull());
        QCOMPARE(paradox["fields"].toArray(), (QJsonArray{"CUSTID", "NAME"}));

        const QJsonArray fields = table["fields"].toArray();
        const QJsonObject id = fields[0].toObject();
        QCOMPARE(id["longName"].toString(), "customer_id");
        QCOMPARE(id["required"].toBool(false), true);
        QCOMPARE(id["minimum"].toString(), "1");
        QCOMPARE(id["maximum"].toString(), "99999");
        const QJsonObject name = fields[1].toObject();
        QCOMPARE(name["required"].toBool(true), false);
        QCOMPARE(name["default"].toString(), "\"unknown\"");
        QCOMPARE(name["rule"].toString(), "!EMPTY(NAME)");
        QCOMPARE(name["comment"].toString(), "as on the \x1B[2Jinvoice");
        QCOMPARE(name["picture"].toString(), "&&&");
        QCOMPARE(name["lookup"].toString(), "NAMES.DB");
        const QJsonObject plain = fields[2].toObject();
        // NOTE has no rules, so these nine keys must be present and null. Null says that no file
        // speaks about the rule; NAME above has "required" as false, which says that a file speaks
        // and allows a blank. QVERIFY2 prints the rule's name, as the line number is the same for
        // all nine.
        for (const char* rule : {"longName", "comment", "default", "required", "minimum", "maximum",
                                 "picture", "rule", "lookup"}) {
            QVERIFY2(plain.contains(rule) && plain[rule].isNull(), rule);
        }

        const QJsonArray references = table["references"].toArray();
        QCOMPARE(references.size(), 2);
        const QJsonObject region = references[0].toObject();
        QCOMPARE(region["fields"].toArray(), (QJsonArray{"REGION", "CITY"}));
        QCOMPARE(region["table"].toString(), "regions");
        QCOMPARE(region["tableFields"].toArray(), (QJsonArray{"ID", "CITY"}));
        QCOMPARE(region["onUpdate"].toString(), "cascade");
        QVERIFY(region["onDelete"].isNull());
        const QJsonObject agent = references[1].toObject();
        QVERIFY(agent["tableFields"].isNull() && agent["onUpdate"].isNull());
        QCOMPARE(agent["onDelete"].toString(), "restrict");

        const QJsonObject database = table["database"].toObject();
        QCOMPARE(database["file"].toString(), "shop.dbc");
        QCOMPARE(database["found"].toBool(false), true);
        QCOMPARE(database["longName"].toString(), "customers");
        QVERIFY(database["comment"].isNull());
    }

    void writesNoCompanionFactsAsEmptyAndNull() {
        const QJsonObject table = parsed(factsJson("T.DBF", tableWith(TableFormat::Xbase, {})));
        // Lists that have nothing in them are empty arrays, while the container, of which there is
        // at most one, is null. A script can loop over "indexes" and "references" without a test
        // for null.
        QCOMPARE(table["indexes"].toArray(), QJsonArray());
        QCOMPARE(table["references"].toArray(), QJsonArray());
        QVERIFY(table.contains("database") && table["database"].isNull());
    }

    // A section per index file, one for rules and references; none where nothing is known.
    void writesIndexesAndRulesAsReadableText() {
        const std::string text = factsText(tableWithCompanions());
        // The text is cut from the first index section up to the warnings line, so changes to the
        // general part above do not touch this test. The end mark works because
        // tableWithCompanions() has no warnings; one warn() call would replace "No warnings" by a
        // list.
        const auto from = text.find("Indexes in ");
        const auto to = text.find("No warnings\n");
        QVERIFY(from != std::string::npos && to != std::string::npos);
        // The two CUST.CDX tags share one heading, and CUST.PX gets its own. CUSTID is a candidate
        // as well, but the line says just "primary key, unique". NOTE has no line, as no rule of
        // it is known. The reference without parent fields names the table alone, with no
        // brackets.
        QCOMPARE(QString::fromStdString(text.substr(from, to - from)),
                 "Indexes in CUST.CDX (cdx)\n"
                 "  CUSTID: CUSTID, primary key, unique\n"
                 "  NAME: UPPER(NAME) for !DELETED(), descending\n"
                 "Indexes in CUST.PX (px)\n"
                 "  (no tag): CUSTID, NAME, primary key, unique\n"
                 "Rules and references\n"
                 "  1 CUSTID: long name customer_id, required, minimum 1, maximum 99999\n"
                 "  2 NAME: optional, default \"unknown\", picture &&&, rule !EMPTY(NAME), "
                 "lookup in NAMES.DB, comment as on the \uFFFD[2Jinvoice\n"
                 "  REGION, CITY refers to regions (ID, CITY), on update cascade\n"
                 "  AGENT refers to agents, on delete restrict\n"
                 "  database shop.dbc (found), table's long name customers\n");
        const std::string plain =
            factsText(tableWith(TableFormat::Xbase, {column("A", 'C', ftString, 1)}));
        QVERIFY(plain.find("Indexes in") == std::string::npos);
        QVERIFY(plain.find("Rules and references") == std::string::npos);
    }

    void mapsNativeTypesToSql_data() {
        QTest::addColumn<bool>("paradox");
        QTest::addColumn<int>("nativeType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QString>("sqlite");
        // Types travel through the data table as int, because QFETCH needs the very type given to
        // addColumn. The test casts them back to the native byte and to TFieldType before it
        // builds the column.
        const auto xbase = [](const char* title, char letter, TFieldType kind, int length,
                              int decimals, const char* postgres, const char* sqlite) {
            QTest::newRow(title) << false << int(letter) << int(kind) << length << decimals
                                 << postgres << sqlite;
        };
        // Paradox rows have no decimals in their call and pass 0. A BCD column with decimals is
        // looked at in the slot after this one and in the test of the column comments.
        const auto paradox = [](const char* title, int code, TFieldType kind, int length,
                                const char* postgres, const char* sqlite) {
            QTest::newRow(title) << true << code << int(kind) << length << 0 << postgres << sqlite;
        };
        xbase("C", 'C', ftString, 30, 0, "varchar(30)", "VARCHAR(30)");
        // Width 0 leaves no length for varchar, and the kind is ftUnknown, so the bytes are kept
        // as they are in a binary column.
        xbase("C of width 0", 'C', ftUnknown, 0, 0, "bytea", "BLOB");
        xbase("N keeps width and decimals", 'N', ftBCD, 12, 2, "numeric(12,2)", "NUMERIC(12,2)");
        // Without a width there is no precision to state, so the 5 decimals are dropped as well
        // and the type is a bare numeric.
        xbase("N of width 0", 'N', ftBCD, 0, 5, "numeric", "NUMERIC");
        xbase("F is digits too", 'F', ftFloat, 12, 4, "numeric(12,4)", "NUMERIC(12,4)");
        xbase("D", 'D', ftDate, 8, 0, "date", "DATE");
        xbase("L", 'L', ftBoolean, 1, 0, "boolean", "BOOLEAN");
        xbase("M", 'M', ftMemo, 10, 0, "text", "TEXT");
        xbase("G", 'G', ftDBaseOle, 10, 0, "bytea", "BLOB");
        // The letter B means two things in xBase files, and the kind decides: ftBlob gives a
        // binary column, ftFloat in the next row a floating-point one. The native letter alone is
        // not enough for the mapping.
        xbase("B dBASE", 'B', ftBlob, 10, 0, "bytea", "BLOB");
        xbase("B Visual FoxPro", 'B', ftFloat, 8, 4, "double precision", "REAL");
        xbase("P", 'P', ftGraphic, 10, 0, "bytea", "BLOB");
        xbase("I", 'I', ftInteger, 4, 0, "integer", "INTEGER");
        xbase("O", 'O', ftFloat, 8, 0, "double precision", "REAL");
        xbase("@", '@', ftDateTime, 8, 0, "timestamp", "TIMESTAMP");
        xbase("T", 'T', ftDateTime, 8, 0, "timestamp", "TIMESTAMP");
        // Too many digits for SQLite's numbers: kept exactly as text there.
        xbase("Y", 'Y', ftCurrency, 8, 4, "numeric(19,4)", "TEXT");
        xbase("N of 20 digits", 'N', ftBCD, 20, 0, "numeric(20,0)", "TEXT");
        // The width of an N column counts its decimal point. N(16,2) therefore holds at most 15
        // digits, which a double in SQLite keeps exactly, and stays NUMERIC. N(16,0) has no point
        // and holds 16 digits, so it becomes TEXT, and so does F(17,1) with 17 places less one.
        // The limit is on digits, not on the width.
        xbase("N of 16 places and a point", 'N', ftBCD, 16, 2, "numeric(16,2)", "NUMERIC(16,2)");
        xbase("N of 16 digits", 'N', ftBCD, 16, 0, "numeric(16,0)", "TEXT");
        xbase("F of 17 places and a point", 'F', ftFloat, 17, 1, "numeric(17,1)", "TEXT");
        xbase("V", 'V', ftString, 40, 0, "varchar(40)", "VARCHAR(40)");
        xbase("Q", 'Q', ftVarBytes, 40, 0, "bytea", "BLOB");
        xbase("W", 'W', ftBlob, 4, 0, "bytea", "BLOB");
        xbase("unknown letter", '7', ftUnknown, 4, 0, "bytea", "BLOB");
        paradox("Alpha", 0x01, ftString, 25, "varchar(25)", "VARCHAR(25)");
        paradox("Date", 0x02, ftDate, 4, "date", "DATE");
        paradox("Short", 0x03, ftSmallint, 2, "smallint", "SMALLINT");
        paradox("Long", 0x04, ftInteger, 4, "integer", "INTEGER");
        paradox("Money", 0x05, ftCurrency, 8, "numeric", "NUMERIC");
        paradox("Number", 0x06, ftFloat, 8, "double precision", "REAL");
        paradox("Logical", 0x09, ftBoolean, 1, "boolean", "BOOLEAN");
        paradox("Memo", 0x0C, ftMemo, 20, "text", "TEXT");
        paradox("Binary", 0x0D, ftBlob, 20, "bytea", "BLOB");
        // A formatted memo goes to a binary column although the plain memo above becomes text, so
        // the two kinds must not be joined when the mapping is changed.
        paradox("Formatted memo", 0x0E, ftFmtMemo, 20, "bytea", "BLOB");
        paradox("OLE", 0x0F, ftParadoxOle, 20, "bytea", "BLOB");
        paradox("Graphic", 0x10, ftGraphic, 20, "bytea", "BLOB");
        paradox("Time", 0x14, ftTime, 4, "time", "TIME");
        paradox("Timestamp", 0x15, ftDateTime, 8, "timestamp", "TIMESTAMP");
        paradox("Bytes", 0x18, ftBytes, 16, "bytea", "BLOB");
        // The length given here is 2, yet the type has 32 digits: for BCD the precision is fixed
        // and not taken from the length. The digits after the point come from the decimals, here
        // 0. As 32 digits are past what SQLite's numbers hold, the column is TEXT there.
        paradox("BCD", 0x17, ftBCD, 2, "numeric(32,0)", "TEXT");
        paradox("unknown code", 0x07, ftUnknown, 4, "bytea", "BLOB");
    }
    void mapsNativeTypesToSql() {
        QFETCH(bool, paradox);
        QFETCH(int, nativeType);
        QFETCH(int, kind);
        QFETCH(int, length);
        QFETCH(int, decimals);
        QFETCH(QString, postgres);
        QFETCH(QString, sqlite);
        const TableFacts facts = tableWith(
            paradox ? TableFormat::Paradox : TableFormat::Xbase,
            {column("C", static_cast<std::uint8_t>(nativeType), static_cast<TFieldType>(kind),
                    static_cast<std::uint16_t>(length), static_cast<std::uint8_t>(decimals))});
        // One set of facts is written in both dialects, so a row fixes the two results side by
        // side. The column is named "C" in all rows, whatever its type.
        QCOMPARE(columnLine(facts, SqlDialect::PostgreSql), "\"C\" " + postgres);
        QCOMPARE(columnLine(facts, SqlDialect::Sqlite), "\"C\" " + sqlite);
    }

    void mapsBcdBinaryAndCountersByTheirDetails() {
        ColumnFacts bcd = column("Amount", 0x17, ftBCD, 2, 2);
        QCOMPARE(columnLine(tableWith(TableFormat::Paradox, {bcd}), SqlDialect::PostgreSql),
                 "\"Amount\" numeric(32,2)");
        ColumnFacts binary = column("RAW", 'C', ftString, 10);
        // The binary flag wins over the letter: the same C(10) without it would be VARCHAR(10).
        binary.binary = true;
        QCOMPARE(columnLine(tableWith(TableFormat::Xbase, {binary}), SqlDialect::Sqlite),
                 "\"RAW\" BLOB");
        ColumnFacts counter = column("ID", 'I', ftAutoInc, 4);
        // The facts hold the next value and the step. The next value 78 becomes START WITH 78,
        // while a step of 1 is the default in PostgreSQL and is not written.
        counter.autoIncrement = AutoIncrementFacts{78, 1};
        const TableFacts counted = tableWith(TableFormat::Xbase, {counter});
        QCOMPARE(columnLine(counted, SqlDialect::PostgreSql),
                 "\"ID\" integer GENERATED BY DEFAULT AS IDENTITY (START WITH 78)");
        // SQLite has no identity clause, so the next value and the step are not in the column's
        // definition there.
        QCOMPARE(columnLine(counted, SqlDialect::Sqlite), "\"ID\" INTEGER");
        // The other way round: a next value of 0 writes no START WITH, and the step of 5 has to be
        // stated.
        counter.autoIncrement = AutoIncrementFacts{0, 5};
        QCOMPARE(columnLine(tableWith(TableFormat::Xbase, {counter}), SqlDialect::PostgreSql),
                 "\"ID\" integer GENERATED BY DEFAULT AS IDENTITY (INCREMENT BY 5)");
    }

    void quotesNamesAndKeysAndLeavesSystemColumnsOut() {
        ColumnFacts id = column("Id", 0x04, ftInteger, 4);
        id.key = true;
        ColumnFacts sub = column("Sub \"part\"", 0x03, ftSmallint, 2);
        sub.key = true;
        ColumnFacts hidden = column("_NullFlags", '0', ftUnknown, 1);
        // A system column is left out of the table entirely. Here it is also the last one, so the
        // comma after "Sub" comes from the key that follows and not from the hidden column.
        hidden.system = true;
        TableFacts facts = tableWith(TableFormat::Paradox, {id, sub, hidden});
        facts.path = "/data/my \"orders\".db";
        facts.columns[1].nativeTypeName = "Short";
        // Quotes are doubled inside identifiers but stay single in the comment, which is not SQL.
        // The table name is the file name without folder and extension, and "_pkey" is added
        // before quoting, so it lands inside the quotes. A column's comma stands before its " --
        // ", since behind it the comma would be part of the comment and the statement would not
        // parse.
        QCOMPARE(createTableSql(facts, SqlDialect::PostgreSql),
                 "-- /data/my \"orders\".db\n"
                 "CREATE TABLE \"my \"\"orders\"\"\" (\n"
                 "  \"Id\" integer, -- Some type(4)\n"
                 "  \"Sub \"\"part\"\"\" smallint, -- Short(2)\n"
                 "  CONSTRAINT \"my \"\"orders\"\"_pkey\" PRIMARY KEY (\"Id\", \"Sub \"\"part\"\"\")\n"
                 ");\n");
    }

    // Paradox keeps a descriptor with an empty name; "" is no identifier in either database.
    void namesAColumnWithoutAName() {
        ColumnFacts unnamed = column("", 0x04, ftInteger, 4);
        // The made-up name uses the column's number and not its position: this is the one column
        // of the table, yet it is called column_3.
        unnamed.number = 3;
        const TableFacts facts = tableWith(TableFormat::Paradox, {unnamed});
        QCOMPARE(columnLine(facts, SqlDialect::PostgreSql), "\"column_3\" integer");
        QCOMPARE(columnLine(facts, SqlDialect::Sqlite), "\"column_3\" INTEGER");
    }

    void sqliteGetsACommentForATableWithoutColumns() {
        // PostgreSQL accepts a table without columns and gets an empty pair of brackets. For
        // SQLite the output is two comment lines and no statement, so a script with such a table
        // among others still runs.
        const TableFacts empty = tableWith(TableFormat::Xbase, {});
        QCOMPARE(createTableSql(empty, SqlDialect::Sqlite),
                 "-- /data/CUSTOMER.DBF\n"
                 "-- CUSTOMER has no columns, and SQLite cannot create a table without any\n");
        QCOMPARE(createTableSql(empty, SqlDialect::PostgreSql),
                 "-- /data/CUSTOMER.DBF\nCREATE TABLE \"CUSTOMER\" (\n);\n");
    }

    // Final column names, built in one pass: kept, made-up, cut and renamed names all unique
    // without case, none cut inside a character, none a PostgreSQL system column.
    void makesColumnNamesUniqueAndLoadable_data() {
        QTest::addColumn<bool>("paradox");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("longNames");  // "" for none
        QTest::addColumn<QStringList>("postgres");
        QTest::addColumn<QStringList>("sqlite");
        // PostgreSQL keeps 63 bytes of a name, and this letter takes two. Thirty-one of them are
        // 62 bytes, and one more makes 64, one byte too long. A cut at exactly 63 would split the
        // last letter, so the whole letter has to go.
        const QString cyrillic31 = QString(31, QChar(0x0416));  // 62 bytes in UTF-8
        const QString first = cyrillic31 + QChar(0x0430);       // 64 bytes
        const QString second = cyrillic31 + QChar(0x0431);
        const auto quoted = [](const QStringList& names) {
            QStringList result;
            for (const QString& name : names) result << '"' + name + '"';
            return result;
        };
        // Both names are cut to the same 31 letters. The second needs "_1", two more bytes, and 62
        // + 2 is again too long, so it gives up another letter: 30 letters and the suffix make 62
        // bytes. SQLite has no such limit and keeps the names as they are.
        QTest::newRow("Cyrillic names that differ in the 32nd letter")
            << false << QStringList{first, second} << QStringList{"", ""}
            << quoted({cyrillic31, cyrillic31.left(30) + "_1"}) << quoted({first, second});
        // Names that come from the file are set aside before any is made up. The first column
        // would be column_1, which the second column has; column_1_1 is taken by COLUMN_1_1, as
        // case does not count; so it becomes column_1_2. Going through the columns one by one
        // without that step would rename a real column instead.
        QTest::newRow("a made-up name gives way to a real one")
            << true << QStringList{"", "column_1", "COLUMN_1_1"} << QStringList{"", "", ""}
            << quoted({"column_1_2", "column_1", "COLUMN_1_1"})
            << quoted({"column_1_2", "column_1", "COLUMN_1_1"});
        // The comparison with PostgreSQL's system columns ignores case, and the new name must be
        // free too: xmax would become xmax_1, but the last column has that name already, so it is
        // xmax_2. SQLite gets the same names, although it has no such columns, so a column is
        // called alike in both scripts.
        QTest::newRow("PostgreSQL system columns")
            << false << QStringList{"XMIN", "xmax", "ctid", "cmin", "CMAX", "TableOid", "xmax_1"}
            << QStringList{"", "", "", "", "", "", ""}
            << quoted({"XMIN_1", "xmax_2", "ctid_1", "cmin_1", "CMAX_1", "TableOid_1", "xmax_1"})
            << quoted({"XMIN_1", "xmax_2", "ctid_1", "cmin_1", "CMAX_1", "TableOid_1", "xmax_1"});
        const QString longName = QString(70, 'n');
        // Seventy letters are cut to 63, and the second name to 61 so that "_1" still fits. The
        // third column's long name "b" equals the short name of the second but stays as it is,
        // because the second goes by its own long name and "B" is not in use.
        QTest::newRow("long names cut, and clashing with short ones without case")
            << false << QStringList{"A", "B", "C"}
            << QStringList{longName, longName + "x", "b"}
            << quoted({QString(63, 'n'), QString(61, 'n') + "_1", "b"})
            << quoted({longName, longName + "x", "b"});
        QTest::newRow("long names that clash as they stand")
            << false << QStringList{"A", "B"} << QStringList{"Name", "NAME"}
            << quoted({"Name", "NAME_1"}) << quoted({"Name", "NAME_1"});
    }
    void makesColumnNamesUniqueAndLoadable() {
        QFETCH(bool, paradox);
        QFETCH(QStringList, names);
        QFETCH(QStringList, longNames);
        QFETCH(QStringList, postgres);
        QFETCH(QStringList, sqlite);
        std::vector<ColumnFacts> columns;
        for (qsizetype i = 0; i < names.size(); ++i) {
            ColumnFacts facts = numbered(column(names[i].toStdString(), paradox ? 0x04 : 'I',
                                                ftInteger, 4),
                                         static_cast<std::uint32_t>(i + 1));
            if (!longNames[i].isEmpty())
                facts.rules->longName = longNames[i].toStdString();
            columns.push_back(facts);
        }
        const TableFacts facts =
            tableWith(paradox ? TableFormat::Paradox : TableFormat::Xbase, columns);
        QCOMPARE(columnNames(createTableSql(facts, SqlDialect::PostgreSql)), postgres);
        QCOMPARE(columnNames(createTableSql(facts, SqlDialect::Sqlite)), sqlite);
    }

    // A run is one script: table names unique without case across folders and formats, never
    // with SQLite's reserved prefix, cut for PostgreSQL; index and key names share that space.
    void makesTableNamesUniqueWithinARun() {
        const std::vector<std::string> paths = {
            "/a/CUSTOMER.DB", "/a/CUSTOMER.DBF", "/b/customer.dbf", "/a/sqlite_stat1.dbf",
            "/a/CUSTOMER_pkey.dbf", "/a/" + std::string(70, 't') + ".dbf",
            "/a/" + std::string(70, 't') + "2.dbf"};
        for (const SqlDialect dialect : {SqlDialect::PostgreSql, SqlDialect::Sqlite}) {
            // One script writes the whole list, because the names in use are kept in the SqlScript
            // object. A new one per table would give "CUSTOMER" three times.
            SqlScript script(dialect);
            std::string sql;
            for (const std::string& path : paths) {
                ColumnFacts id = column("ID", 0x04, ftInteger, 4);
                id.key = true;
                TableFacts facts = tableWith(TableFormat::Paradox, {id});
                facts.path = path;
                sql += script.table(facts);
            }
            const bool postgres = dialect == SqlDialect::PostgreSql;
            const QString t70(70, 't');
            // Traced in order: CUSTOMER.DB takes "CUSTOMER" and, for its key, "CUSTOMER_pkey". The
            // next two differ just in case or folder and get _1 and _2. The SQLite prefix is
            // avoided by "t_" in both dialects. The table CUSTOMER_pkey finds its name gone to the
            // key and gets _1. The two long names fall together after PostgreSQL's cut at 63, so
            // the second is 61 letters and _1, while in SQLite they still differ in their last
            // character.
            QCOMPARE(tableNames(sql),
                     (QStringList{"\"CUSTOMER\"", "\"CUSTOMER_1\"", "\"customer_2\"",
                                  "\"t_sqlite_stat1\"", "\"CUSTOMER_pkey_1\"",
                                  postgres ? '"' + t70.left(63) + '"' : '"' + t70 + '"',
                                  postgres ? '"' + t70.left(61) + "_1\"" : '"' + t70 + "2\""}));
            QVERIFY(sql.find("CONSTRAINT \"CUSTOMER_pkey\" PRIMARY KEY") != std::string::npos);
        }
    }

    // Each statement follows a comment naming its file; no byte of the path ends that comment.
    void namesEachTablesFileInAOneLineComment() {
        TableFacts facts = tableWith(TableFormat::Xbase, {column("A", 'C', ftString, 5)});
        // The path holds a line feed, a carriage return, the lone byte 85 and U+2028, the line
        // separator. A line feed written as it is would end the comment and leave "DROP TABLE t;"
        // as a statement of its own. All four become U+FFFD, one for one.
        facts.path = "/d/x\nDROP TABLE t; --\r\x85\xE2\x80\xA8.dbf";
        for (const SqlDialect dialect : {SqlDialect::PostgreSql, SqlDialect::Sqlite}) {
            const QStringList lines =
                QString::fromStdString(createTableSql(facts, dialect)).split('\n');
            QCOMPARE(lines[0], QStringLiteral("-- /d/x\uFFFDDROP TABLE t; --\uFFFD\uFFFD\uFFFD.dbf"));
            // The same file name also becomes the table's name, where the line feed is replaced as
            // well, so neither of the first two lines can break apart.
            QVERIFY(lines[1].startsWith("CREATE TABLE \"x\uFFFDDROP TABLE t; --"));
            for (const QString& line : lines) QVERIFY(!line.startsWith("DROP"));
        }
    }

    // How each column is stored in the file, as a comment on its line.
    void commentsEachColumnsNativeType_data() {
        QTest::addColumn<bool>("paradox");
        QTest::addColumn<int>("nativeType");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QString>("sqlite");
        // N(20,4) has 19 digits beside its point, more than the 15 a double holds, so SQLite's
        // comment adds why the column is text. The narrow N below has the same comment in both
        // dialects.
        QTest::newRow("N") << false << int('N') << "Numeric" << 20 << 4 << false
                           << "N(20,4) Numeric"
                           << "N(20,4) Numeric; kept as text: more digits than SQLite's numbers "
                              "hold exactly";
        QTest::newRow("narrow N") << false << int('N') << "Numeric" << 10 << 0 << false
                                  << "N(10,0) Numeric" << "N(10,0) Numeric";
        // The binary flag changes the words for a memo: "Visual FoxPro binary memo" takes the
        // place of the type name "Memo". On a datetime, the next row, the flag changes nothing.
        QTest::newRow("binary memo") << false << int('M') << "Memo" << 4 << 0 << true
                                     << "M(4) Visual FoxPro binary memo"
                                     << "M(4) Visual FoxPro binary memo";
        QTest::newRow("binary flag on a datetime") << false << int('T') << "DateTime" << 8 << 0
                                                   << true << "T(8) DateTime" << "T(8) DateTime";
        // A type letter that cannot be printed is given as a hexadecimal code. Written as it is,
        // 0A would be a line feed and would end the comment in the middle of CREATE TABLE.
        QTest::newRow("a letter that is a line break")
            << false << 0x0A << "unknown" << 3 << 0 << false << "0x0A(3) unknown"
            << "0x0A(3) unknown";
        QTest::newRow("Paradox Alpha") << true << 0x01 << "Alpha" << 20 << 0 << false
                                       << "Alpha(20)" << "Alpha(20)";
        // A Paradox type is shown by its name with the size in brackets, without the numeric code.
        // For BCD the size is the 32 digits and the decimals, not the length 2 in the facts.
        QTest::newRow("Paradox BCD") << true << 0x17 << "BCD" << 2 << 2 << false << "BCD(32,2)"
                                     << "BCD(32,2); kept as text: more digits than SQLite's "
                                        "numbers hold exactly";
    }
    void commentsEachColumnsNativeType() {
        QFETCH(bool, paradox);
        QFETCH(int, nativeType);
        QFETCH(QString, typeName);
        QFETCH(int, length);
        QFETCH(int, decimals);
        QFETCH(bool, binary);
        QFETCH(QString, postgres);
        QFETCH(QString, sqlite);
        // The kind stays ftUnknown in all rows, which shows that the comment is made from the
        // native type, the width, the decimals and the binary flag, and not from the kind.
        ColumnFacts facts = column("V", static_cast<std::uint8_t>(nativeType), ftUnknown,
                                   static_cast<std::uint16_t>(length),
                                   static_cast<std::uint8_t>(decimals));
        facts.nativeTypeName = typeName.toStdString();
        facts.binary = binary;
        const TableFacts table =
            tableWith(paradox ? TableFormat::Paradox : TableFormat::Xbase, {facts});
        for (const auto& [dialect, want] :
             {std::pair{SqlDialect::PostgreSql, postgres}, std::pair{SqlDialect::Sqlite, sqlite}}) {
            const QStringList lines =
                QString::fromStdString(createTableSql(table, dialect)).split('\n');
            QCOMPARE(lines.size(), 5);  // file, CREATE TABLE, the column, ");", ""
            // Taking everything from section 1 on, not just that section, keeps a further " -- "
            // in the comment and lets the comparison see the text to its end.
            QCOMPARE(lines[2].section(" -- ", 1), want);
        }
    }

    // Index tags: what translates becomes a key, a constraint or an index; the rest a comment
    // naming the tag; nothing from an expression ever reaches the SQL but through the
    // translator.
    void translatesIndexTags_data() {
        QTest::addColumn<QString>("expression");  // "" for none (Paradox: the fields)
        QTest::addColumn<QString>("filter");      // "" for none
        // u unique, c candidate, p primary, d descending, l NAME has the long name full_name
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("postgres");    // a line the statements hold
        QTest::addColumn<QString>("sqlite");
        const auto row = [](const char* title, const char* expression, const char* filter,
                            const char* flags, const QString& postgres, const QString& sqlite) {
            QTest::newRow(title) << expression << filter << flags << postgres << sqlite;
        };
        // Column names in an expression are matched without case, and the SQL has the table's own
        // spelling. A single column is written bare, while an expression gets a second pair of
        // brackets, which PostgreSQL demands for an index on an expression.
        row("a column", "name", "", "", R"(CREATE INDEX "T_TAG" ON "T" ("NAME");)",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME");)");
        // xBase joins values with the blanks that pad them to their columns' widths.
        row("a container's long name", "UPPER(Full_Name) + LAST", "", "l",
            R"(CREATE INDEX "T_TAG" ON "T" ((rpad(upper("full_name"), 20) || rpad("LAST", 20)));)",
            R"(CREATE INDEX "T_TAG" ON "T" ((printf('%-!20s', upper("full_name")) || )"
            R"(printf('%-!20s', "LAST")));)");
        row("descending", "NAME", "", "d", R"(CREATE INDEX "T_TAG" ON "T" ("NAME" DESC);)",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME" DESC);)");
        // The padding goes inside upper(), around the single columns, because the joined value has
        // the columns' fixed widths before the function sees it. With LAST "A" and FIRST "BC", B
        // must stand in position 21.
        row("upper of a concatenation", "UPPER(LAST+First)", "", "",
            R"(CREATE INDEX "T_TAG" ON "T" ((upper(rpad("LAST", 20) || rpad("FIRST", 20))));)",
            R"(CREATE INDEX "T_TAG" ON "T" ((upper(printf('%-!20s', "LAST") || )"
            R"(printf('%-!20s', "FIRST"))));)");
        // DTOS has to give eight digits that sort by date: 29 February 2024 is 2024 * 10000 + 2 *
        // 100 + 29 = 20240229, and the zeros on the left keep early years at the same width.
        // PostgreSQL gets this arithmetic, SQLite strftime. The lower-case name is padded after
        // lower(), and the number is set right in 8 places, so each part has a fixed width.
        row("DTOS and STR", "DTOS(BORN) + lower(NAME) + STR(AMOUNT, 8, 2)", "", "",
            R"(CREATE INDEX "T_TAG" ON "T" ((lpad((extract(year from "BORN") * 10000 + )"
            R"(extract(month from "BORN") * 100 + extract(day from "BORN"))::integer::text, 8, )"
            R"('0') || rpad(lower("NAME"), 20) || lpad(round("AMOUNT"::numeric, 2)::text, 8)));)",
            R"(CREATE INDEX "T_TAG" ON "T" ((strftime('%Y%m%d', "BORN") || )"
            R"(printf('%-!20s', lower("NAME")) || )"
            R"(printf('%8.2f', "AMOUNT")));)");
        // The filter needs no brackets, since AND binds tighter than OR in SQL just as .AND. does
        // here. The quote inside the string is doubled when the xBase string in double quotes
        // becomes an SQL one in single quotes.
        row("filter", "NAME", "AMOUNT >= 10.5 .AND. !ACTIVE .OR. NAME == \"it's\"", "",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME") WHERE "AMOUNT" >= 10.5 AND NOT "ACTIVE" OR )"
            R"("NAME" = 'it''s';)",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME") WHERE "AMOUNT" >= 10.5 AND NOT "ACTIVE" OR )"
            R"("NAME" = 'it''s';)");
        // The string holds a backslash and a quote. PostgreSQL may read a backslash as an escape,
        // depending on a setting, so the literal is marked E and the backslash doubled. SQLite
        // gives the backslash no meaning and gets it once.
        row("a backslash in a filter's string", "NAME", "NAME == \"a\\'\"", "",
            "CREATE INDEX \"T_TAG\" ON \"T\" (\"NAME\") WHERE \"NAME\" = E'a\\\\''';",
            "CREATE INDEX \"T_TAG\" ON \"T\" (\"NAME\") WHERE \"NAME\" = 'a\\''';");
        // What is looked for here is the comment and not the index. A unique tag in xBase hides
        // further rows with the same key instead of refusing them, so a UNIQUE index would reject
        // data the old table accepts.
        row("unique only skips repeats", "NAME", "", "u",
            "-- index TAG of T.CDX keeps one row per key (unique) but does not refuse repeated "
            "keys: an ordinary index here",
            "-- index TAG of T.CDX keeps one row per key (unique) but does not refuse repeated "
            "keys: an ordinary index here");
        // A candidate key does refuse repeats, so it may become a constraint. That works for plain
        // columns without a filter. The next two rows show the other form: a UNIQUE constraint
        // takes neither an expression nor a WHERE, so they become unique indexes, named without
        // "_key".
        row("candidate", "NAME", "", "c", R"(  CONSTRAINT "T_TAG_key" UNIQUE ("NAME"))",
            R"(  CONSTRAINT "T_TAG_key" UNIQUE ("NAME"))");
        row("candidate on an expression", "UPPER(NAME)", "", "c",
            R"(CREATE UNIQUE INDEX "T_TAG" ON "T" ((upper("NAME")));)",
            R"(CREATE UNIQUE INDEX "T_TAG" ON "T" ((upper("NAME")));)");
        row("candidate with a filter", "NAME", "ACTIVE", "c",
            R"(CREATE UNIQUE INDEX "T_TAG" ON "T" ("NAME") WHERE "ACTIVE";)",
            R"(CREATE UNIQUE INDEX "T_TAG" ON "T" ("NAME") WHERE "ACTIVE";)");
        // PRIMARY KEY takes columns and no expression, so a primary tag over LAST+FIRST is written
        // as a unique index. It still refuses repeated keys, but the table has no declared primary
        // key.
        row("primary", "LAST+FIRST", "", "pc",
            R"(CREATE UNIQUE INDEX "T_TAG" ON "T" ((rpad("LAST", 20) || rpad("FIRST", 20)));)",
            R"(CREATE UNIQUE INDEX "T_TAG" ON "T" ((printf('%-!20s', "LAST") || )"
            R"(printf('%-!20s', "FIRST")));)");
        // A prefix is dropped when it is FIELD or the table's own name, here T in any case.
        // Another table's name in front, as in the ORDERS row below, makes the tag untranslatable.
        row("a column named through FIELD-> and the table's alias", "FIELD->NAME + t->LAST", "",
            "", R"(CREATE INDEX "T_TAG" ON "T" ((rpad("NAME", 20) || rpad("LAST", 20)));)",
            R"(CREATE INDEX "T_TAG" ON "T" ((printf('%-!20s', "NAME") || )"
            R"(printf('%-!20s', "LAST")));)");
        row("alias.column", "T.name", "t.ACTIVE .AND. .T.", "",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME") WHERE "ACTIVE" AND TRUE;)",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME") WHERE "ACTIVE" AND TRUE;)");
        row("deleted records left out", "NAME", ".NOT. DELETED()", "",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME");)", R"(CREATE INDEX "T_TAG" ON "T" ("NAME");)");
        row("deleted records left out, said why", "NAME", "!DELETED()", "",
            "-- index TAG of T.CDX: FOR !DELETED() left out: deleted records are never loaded, so "
            "the index over the loaded rows is the same",
            "-- index TAG of T.CDX: FOR !DELETED() left out: deleted records are never loaded, so "
            "the index over the loaded rows is the same");
        // SQLite keeps WIDE as text, which compares "10" below "5".
        row("a number kept as text compares as a number", "NAME", "WIDE > 5", "",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME") WHERE "WIDE" > 5;)",
            R"(CREATE INDEX "T_TAG" ON "T" ("NAME") WHERE CAST("WIDE" AS NUMERIC) > 5;)");
        row("primary on a column", "id", "", "pc", R"(  CONSTRAINT "T_pkey" PRIMARY KEY ("ID"))",
            R"(  CONSTRAINT "T_pkey" PRIMARY KEY ("ID"))");
        // The rows from here on share this beginning. A tag that cannot be translated in full is
        // not written in part: its key and filter go into one comment as they stand, and no index
        // is made. A loose translation would be worse than none, as it would give an index with
        // another order or other rows.
        const QString untranslated = "-- index TAG of T.CDX not translated: key ";
        row("a function not on the list", "SUBSTR(NAME,1,3)", "", "",
            untranslated + "SUBSTR(NAME,1,3)", untranslated + "SUBSTR(NAME,1,3)");
        row("a filter that does not translate", "NAME", "DELETED()", "",
            untranslated + "NAME for DELETED()", untranslated + "NAME for DELETED()");
        row("another table's alias", "ORDERS->NAME", "", "", untranslated + "ORDERS->NAME",
            untranslated + "ORDERS->NAME");
        row("a memo joined: no width", "NAME+NOTES", "", "", untranslated + "NAME+NOTES",
            untranslated + "NAME+NOTES");
        row("+ between numbers", "ID+AMOUNT", "", "", untranslated + "ID+AMOUNT",
            untranslated + "ID+AMOUNT");
        row("= between strings matches prefixes", "NAME", "NAME = \"a\"", "",
            untranslated + "NAME for NAME = \"a\"", untranslated + "NAME for NAME = \"a\"");
        row("an unknown column", "NAME+NOPE", "", "", untranslated + "NAME+NOPE",
            untranslated + "NAME+NOPE");
        // The text stays readable in the comment, but its line feed becomes U+FFFD. Otherwise
        // "DROP TABLE u" would begin a line of its own and be run.
        row("SQL in the expression", "NAME\"); DROP TABLE t; --\nDROP TABLE u", "", "",
            untranslated + "NAME\"); DROP TABLE t; --\uFFFDDROP TABLE u",
            untranslated + "NAME\"); DROP TABLE t; --\uFFFDDROP TABLE u");
        // One hundred brackets mean nothing in themselves, but a translator that calls itself for
        // each could run out of stack on a hostile or damaged file. Past its bound it gives up,
        // and the tag is treated like any other that does not translate.
        row("nested past the bound", QByteArray(100, '(') + "NAME" + QByteArray(100, ')'), "", "",
            untranslated + QByteArray(100, '(') + "NAME" + QByteArray(100, ')'),
            untranslated + QByteArray(100, '(') + "NAME" + QByteArray(100, ')'));
    }
    void translatesIndexTags() {
        QFETCH(QString, expression);
        QFETCH(QString, filter);
        QFETCH(QString, flags);
        QFETCH(QString, postgres);
        QFETCH(QString, sqlite);
        // The table has a column for each question the rows ask: strings of width 20 for the
        // padding, BORN for DTOS, AMOUNT for STR, WIDE with too many digits for SQLite's numbers,
        // and NOTES, a memo, which has no fixed width to pad to.
        TableFacts facts = tableWith(
            TableFormat::Xbase,
            {numbered(column("ID", 'I', ftInteger, 4), 1), numbered(column("NAME", 'C', ftString, 20), 2),
             numbered(column("LAST", 'C', ftString, 20), 3),
             numbered(column("FIRST", 'C', ftString, 20), 4),
             numbered(column("BORN", 'D', ftDate, 8), 5),
             numbered(column("AMOUNT", 'N', ftBCD, 10, 2), 6),
             numbered(column("ACTIVE", 'L', ftBoolean, 1), 7),
             numbered(column("WIDE", 'N', ftBCD, 20, 2), 8),
             numbered(column("NOTES", 'M', ftMemo, 10), 9)});
        facts.path = "/data/T.DBF";
        // Column 1 is NAME, counting from 0. The rows without this flag still call it "NAME" in
        // the SQL.
        if (flags.contains('l'))
            facts.columns[1].rules->longName = "full_name";
        IndexFacts index;
        index.file = "T.CDX";
        index.type = IndexType::Cdx;
        index.tag = "TAG";
        index.expression = expression.toStdString();
        // An empty filter in the data table means that the tag has none, so the optional is left
        // unset. Setting it to an empty string would say that there is a filter with no text.
        if (!filter.isEmpty())
            index.filter = filter.toStdString();
        index.unique = flags.contains('u');
        index.candidate = flags.contains('c');
        index.primary = flags.contains('p');
        index.descending = flags.contains('d');
        facts.indexes = {index};
        for (const auto& [dialect, want] :
             {std::pair{SqlDialect::PostgreSql, postgres}, std::pair{SqlDialect::Sqlite, sqlite}}) {
            const QStringList lines =
                QString::fromStdString(createTableSql(facts, dialect)).split('\n');
            // The test asks for one whole line anywhere in the script, so QVERIFY alone would say
            // just "false". Printing the script first shows what was written instead.
            if (!lines.contains(want))
                qWarning().noquote() << lines.join('\n');
            QVERIFY(lines.contains(want));
        }
    }

    // Index names share the run's one name space with tables and keys: "A_B" + "C" and
    // "A" + "B_C" would both be "A_B_C".
    void makesIndexNamesUniqueWithinARun() {
        SqlScript script(SqlDialect::Sqlite);
        std::string sql;
        // The first table takes "A_B_C" for its index. For the second, A and B_C join to the same
        // name, so it gets _1. The third is another A and becomes A_1, and its index is named
        // after that final name: "A_1_B_C" is free and needs no suffix. One script must write all
        // three for this to show.
        for (const auto& [path, tag] : {std::pair{"/x/A_B.DBF", "C"}, std::pair{"/x/A.DBF", "B_C"},
                                        std::pair{"/y/A.DBF", "B_C"}}) {
            TableFacts facts = tableWith(TableFormat::Xbase, {column("N", 'C', ftString, 5)});
            facts.path = path;
            facts.indexes = {
                {"X.CDX", IndexType::Cdx, tag, "N", {}, {}, {}, false, false, false, false}};
            sql += script.table(facts);
        }
        QVERIFY(sql.find("CREATE INDEX \"A_B_C\" ON \"A_B\"") != std::string::npos);
        QVERIFY(sql.find("CREATE INDEX \"A_B_C_1\" ON \"A\"") != std::string::npos);
        QVERIFY(sql.find("CREATE INDEX \"A_1_B_C\" ON \"A_1\"") != std::string::npos);
    }

    // Paradox indexes name their fields: the primary index makes the key, the others indexes
    // in key order with each field's direction; a unique one keeps its promise.
    void writesParadoxIndexes() {
        ColumnFacts id = numbered(column("Id", 0x04, ftInteger, 4), 1);
        ColumnFacts name = numbered(column("Name", 0x01, ftString, 20), 2);
        ColumnFacts city = numbered(column("City", 0x01, ftString, 20), 3);
        // None of the columns has its key flag set, so the primary key in the result comes from
        // the .PX index alone. customerTable() shows the other way, by the flag.
        TableFacts facts = tableWith(TableFormat::Paradox, {id, name, city});
        facts.path = "/data/PEOPLE.DB";
        IndexFacts primary{"PEOPLE.PX", IndexType::Px, {}, {}, {}, std::vector<std::string>{"Id"},
                           {}, true, false, false, true};
        // The list {false, true} gives a direction per field, in the order of the fields, so City
        // goes up and Name down. The index's own descending flag stays false.
        IndexFacts byName{"PEOPLE.XG0", IndexType::Xgn, "ByPlace", {}, {},
                          std::vector<std::string>{"City", "Name"}, {false, true}, false, false,
                          false, false};
        // This index has no tag, so its constraint is named after the field: "PEOPLE_Name_key".
        IndexFacts single{"PEOPLE.X02", IndexType::Xnn, {}, {}, {},
                          std::vector<std::string>{"Name"}, {}, true, false, false, false};
        // The field "Gone" is not in the table, so no index can be made. The comment names the
        // file twice, once in place of the missing tag, and says "(none)" for the key because
        // there is no expression to show.
        IndexFacts broken{"PEOPLE.X09", IndexType::Xnn, {}, {}, {},
                          std::vector<std::string>{"Gone"}, {}, false, false, false, false};
        // Unique on the key's own field: the key says that already.
        IndexFacts onKey{"PEOPLE.X01", IndexType::Xnn, {}, {}, {}, std::vector<std::string>{"Id"},
                         {}, true, false, false, false};
        facts.indexes = {primary, onKey, byName, single, broken};
        const std::string sql = createTableSql(facts, SqlDialect::PostgreSql);
        // Whole output is compared, so the order counts: keys and unique constraints stand inside
        // CREATE TABLE, then come the index and the comment. PEOPLE.X01 leaves no trace, as the
        // primary key on Id already refuses repeats.
        QCOMPARE(QString::fromStdString(sql),
                 "-- /data/PEOPLE.DB\n"
                 "CREATE TABLE \"PEOPLE\" (\n"
                 "  \"Id\" integer, -- Some type(4)\n"
                 "  \"Name\" varchar(20), -- Some type(20)\n"
                 "  \"City\" varchar(20), -- Some type(20)\n"
                 "  CONSTRAINT \"PEOPLE_pkey\" PRIMARY KEY (\"Id\"),\n"
                 "  CONSTRAINT \"PEOPLE_Name_key\" UNIQUE (\"Name\")\n"
                 ");\n"
                 "CREATE INDEX \"PEOPLE_ByPlace\" ON \"PEOPLE\" (\"City\", \"Name\" DESC);\n"
                 "-- index PEOPLE.X09 of PEOPLE.X09 not translated: key (none)\n");
    }

    // Rules of a column: required, default, minimum and maximum; what is no literal of the
    // column's type is a comment.
    void writesColumnRules_data() {
        QTest::addColumn<int>("nativeType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("value");  // default, then minimum and maximum
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QString>("sqlite");
        const auto row = [](const char* title, int type, TFieldType kind, int length,
                            const char* value, const char* postgres, const char* sqlite) {
            QTest::newRow(title) << type << int(kind) << length << value << postgres << sqlite;
        };
        // One value serves as default, minimum and maximum, so the CHECK reads V >= 2.5 AND V <=
        // 2.5. This keeps a row short while it still shows how a literal is written in the three
        // places.
        row("number", 0x06, ftFloat, 8, "2.5",
            R"("V" double precision NOT NULL DEFAULT 2.5 CHECK ("V" >= 2.5 AND "V" <= 2.5))",
            R"("V" REAL NOT NULL DEFAULT 2.5 CHECK ("V" >= 2.5 AND "V" <= 2.5))");
        row("date", 0x02, ftDate, 4, "2024-02-29",
            R"("V" date NOT NULL DEFAULT DATE '2024-02-29' CHECK ("V" >= DATE '2024-02-29' AND "V" <= DATE '2024-02-29'))",
            R"("V" DATE NOT NULL DEFAULT '2024-02-29' CHECK ("V" >= '2024-02-29' AND "V" <= '2024-02-29'))");
        row("time", 0x14, ftTime, 4, "23:59:00",
            R"("V" time NOT NULL DEFAULT TIME '23:59:00' CHECK ("V" >= TIME '23:59:00' AND "V" <= TIME '23:59:00'))",
            R"("V" TIME NOT NULL DEFAULT '23:59:00' CHECK ("V" >= '23:59:00' AND "V" <= '23:59:00'))");
        // The T between date and time becomes a blank in SQL. SQLite gets the default but no CHECK
        // for a timestamp, while PostgreSQL gets both.
        row("timestamp", 0x15, ftDateTime, 8, "2024-01-02T03:04:05",
            R"("V" timestamp NOT NULL DEFAULT TIMESTAMP '2024-01-02 03:04:05' CHECK ("V" >= TIMESTAMP '2024-01-02 03:04:05' AND "V" <= TIMESTAMP '2024-01-02 03:04:05'))",
            R"("V" TIMESTAMP NOT NULL DEFAULT '2024-01-02 03:04:05')");
        row("logical", 0x09, ftBoolean, 1, "true", R"("V" boolean NOT NULL DEFAULT TRUE)",
            R"("V" BOOLEAN NOT NULL DEFAULT TRUE)");
        row("text with a quote", 0x01, ftString, 10, "it's",
            R"("V" varchar(10) NOT NULL DEFAULT 'it''s')", R"("V" VARCHAR(10) NOT NULL DEFAULT 'it''s')");
        // Four characters do not fit varchar(3), so a default of "abcd" would make inserts that
        // rely on it fail. It is left out of the definition, and NOT NULL remains, as the rules
        // are judged one by one.
        row("text too long for the column", 0x01, ftString, 3, "abcd", R"("V" varchar(3) NOT NULL)",
            R"("V" VARCHAR(3) NOT NULL)");
        // The value comes from a file and is written into the SQL just when it reads as a number
        // from end to end. The row after the next does the same for a date with a month 13, which
        // has the right shape but is no date.
        row("not a number", 0x06, ftFloat, 8, "1); DROP TABLE x; --",
            R"("V" double precision NOT NULL)", R"("V" REAL NOT NULL)");
        row("not a date", 0x02, ftDate, 4, "2024-13-01", R"("V" date NOT NULL)",
            R"("V" DATE NOT NULL)");
        // The column is TEXT in SQLite, so the default is quoted to match. The CHECK is left out
        // there because text compares by characters: "10" is below "5", and a valid 10 would be
        // refused.
        row("SQLite compares wide numbers as text", 0x17, ftBCD, 2, "5",
            R"("V" numeric(32,0) NOT NULL DEFAULT 5 CHECK ("V" >= 5 AND "V" <= 5))",
            R"("V" TEXT NOT NULL DEFAULT '5')");
    }
    void writesColumnRules() {
        QFETCH(int, nativeType);
        QFETCH(int, kind);
        QFETCH(int, length);
        QFETCH(QString, value);
        QFETCH(QString, postgres);
        QFETCH(QString, sqlite);
        ColumnFacts facts = column("V", static_cast<std::uint8_t>(nativeType),
                                   static_cast<TFieldType>(kind), static_cast<std::uint16_t>(length));
        facts.rules->required = true;
        facts.rules->defaultValue = facts.rules->minimum = facts.rules->maximum = value.toStdString();
        // The picture has no counterpart in SQL and goes to the comment. Its line feed would end
        // that comment, so it must be replaced, as the last check of the loop makes sure.
        facts.rules->picture = "#\n;DROP";
        const TableFacts table = tableWith(TableFormat::Paradox, {facts});
        for (const auto& [dialect, want] :
             {std::pair{SqlDialect::PostgreSql, postgres}, std::pair{SqlDialect::Sqlite, sqlite}}) {
            const QString line = QString::fromStdString(createTableSql(table, dialect)).section('\n', 2, 2);
            // The definition is cut at the comment before it is compared, so rules that ended up
            // in the comment do not count as written.
            QCOMPARE(line.section(" -- ", 0, 0).trimmed(), want);
            QVERIFY(line.endsWith("; picture #\uFFFD;DROP"));
        }
    }

    // A default PostgreSQL would refuse with the column (an identity) or on every insert (out
    // of an integer's range) stays a comment; a value that fits is written.
    void leavesDefaultsTheColumnCannotTakeAsComments_data() {
        QTest::addColumn<int>("nativeType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("counter");
        QTest::addColumn<bool>("written");
        QTest::newRow("an auto-increment column") << 0x16 << int(ftAutoInc) << "5" << true << false;
        // The lowest 32-bit value is written, and 2147483648, one past the highest, is not. For a
        // short, 40000 is past 32767. These limits hold for SQLite too, although it would take the
        // numbers, so both scripts carry the same defaults.
        QTest::newRow("integer in range") << 0x04 << int(ftInteger) << "-2147483648" << false << true;
        QTest::newRow("integer past its range") << 0x04 << int(ftInteger) << "2147483648" << false
                                                << false;
        QTest::newRow("short past its range") << 0x03 << int(ftSmallint) << "40000" << false
                                              << false;
        QTest::newRow("integer with a fraction") << 0x04 << int(ftInteger) << "2.5" << false
                                                 << false;
    }
    void leavesDefaultsTheColumnCannotTakeAsComments() {
        QFETCH(int, nativeType);
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(bool, counter);
        QFETCH(bool, written);
        // A Paradox short is stored in 2 bytes, and the other types used here in 4.
        ColumnFacts facts = column("V", static_cast<std::uint8_t>(nativeType),
                                   static_cast<TFieldType>(kind), nativeType == 0x03 ? 2 : 4);
        if (counter)
            facts.autoIncrement = AutoIncrementFacts{1, 1};
        facts.rules->defaultValue = value.toStdString();
        for (const SqlDialect dialect : {SqlDialect::PostgreSql, SqlDialect::Sqlite}) {
            const QString line = QString::fromStdString(
                                     createTableSql(tableWith(TableFormat::Paradox, {facts}), dialect))
                                     .section('\n', 2, 2);
            // The two checks belong together: the default is either in the definition or in the
            // comment, so a value that cannot be used is still shown to the reader and a used one
            // is not repeated.
            QCOMPARE(line.section(" -- ", 0, 0).endsWith(" DEFAULT " + value), written);
            QCOMPARE(line.section(" -- ", 1).contains("default " + value), !written);
        }
    }

    // A container's default is an expression: a plain xBase literal becomes DEFAULT, anything
    // else (a function, a bare word the program evaluates) stays a comment.
    void translatesXbaseDefaults_data() {
        QTest::addColumn<int>("nativeType");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sql");  // "" when it stays a comment
        QTest::newRow("quoted text") << int('C') << "\"N/A\"" << "'N/A'";
        QTest::newRow("bracketed text") << int('C') << "[Mr]" << "'Mr'";
        QTest::newRow("a function of text") << int('C') << "SYS(2015)" << "";
        QTest::newRow("a bare word") << int('C') << "Mr" << "";
        // Without braces this is arithmetic in xBase: 2024 - 01 - 31 is the number 1992 and no
        // date, so it must not be taken for one because it looks like one.
        QTest::newRow("a date without braces") << int('D') << "2024-01-31" << "";
        // The braces and the caret are right, but 2023 has no 29 February. The next row, one year
        // later, is a real date and is written, so the calendar is checked and not just the shape.
        QTest::newRow("no such day in that month") << int('D') << "{^2023-02-29}" << "";
        QTest::newRow("a leap day") << int('D') << "{^2024-02-29}" << "DATE '2024-02-29'";
        QTest::newRow("a variable named true") << int('L') << "true" << "";
        QTest::newRow("single-quoted text") << int('C') << "'x\"y'" << "'x\"y'";
        QTest::newRow("logical") << int('L') << ".T." << "TRUE";
        QTest::newRow("date") << int('D') << "{^2024-01-31}" << "DATE '2024-01-31'";
        // numeric(5,2) has three digits before the point, so 1234 cannot be stored. The value
        // -123.456 in the next row has a digit too many after the point, but PostgreSQL rounds
        // that to -123.46, which fits.
        QTest::newRow("number too wide for N(5,2)") << int('N') << "1234" << "";
        QTest::newRow("number that fits") << int('N') << "-123.456" << "-123.456";
        QTest::newRow("a function") << int('D') << "DATE()" << "";
        QTest::newRow("a control character") << int('C') << "\"a\x01\"" << "";
    }
    void translatesXbaseDefaults() {
        QFETCH(int, nativeType);
        QFETCH(QString, stored);
        QFETCH(QString, sql);
        const TFieldType kind = nativeType == 'C' ? ftString
                                : nativeType == 'L' ? ftBoolean
                                : nativeType == 'D' ? ftDate
                                                    : ftBCD;
        // Numbers are N(5,2), which the two rows about their size rely on. The other types get a
        // length of 10 and no decimals.
        ColumnFacts facts = column("V", static_cast<std::uint8_t>(nativeType), kind,
                                   nativeType == 'N' ? 5 : 10, nativeType == 'N' ? 2 : 0);
        facts.rules->defaultValue = stored.toStdString();
        // This flag has the default read as xBase source. Without it the value counts as plain
        // text, as in the Paradox tests above, where it's needs no quotes of its own.
        facts.rules->defaultIsExpression = true;
        const QString line =
            QString::fromStdString(createTableSql(tableWith(TableFormat::Xbase, {facts}),
                                                  SqlDialect::PostgreSql))
                .section('\n', 2, 2);
        if (sql.isEmpty()) {
            QVERIFY(!line.contains("DEFAULT"));
            // An expression that was not translated must still be in the comment, so nothing the
            // container says is lost.
            QVERIFY(line.contains("; default "));
        } else {
            QVERIFY2(line.section(" -- ", 0, 0).endsWith(" DEFAULT " + sql), qPrintable(line));
        }
    }

    // Foreign keys: inside CREATE TABLE for SQLite (when the parent came first), after all
    // tables for PostgreSQL; only onto a key of a table in the run, with matching types.
    void writesForeignKeys() {
        const TableFacts customer = customerTable();
        TableFacts orders = ordersTable();
        // One reference can be written, and two cannot. The first names no parent fields, which
        // stands for the parent's own key. In the second, Note is a string and CustNo an integer.
        // The third names a file in a foreign folder with backslashes, which no table of this run
        // matches.
        orders.references = {
            {{"CustNo"}, "CUSTOMER.DB", {}, "cascade", "restrict"},
            {{"Note"}, "customer", std::vector<std::string>{"CustNo"}, {}, {}},
            {{"CustNo"}, "..\\elsewhere\\VENDORS.DB", {}, {}, {}}};
        {
            SqlScript script(SqlDialect::PostgreSql);
            // The child goes first on purpose. PostgreSQL gets its foreign keys from end(), after
            // the last CREATE TABLE, so the order of the tables does not matter, but a caller that
            // forgets end() loses them.
            std::string sql = script.table(orders);
            sql += script.table(customer);
            sql += script.end();
            // The last ");" with a line end closes the CREATE TABLE of CUSTOMER, because the ALTER
            // TABLE statement ends in "RESTRICT;" without a bracket. Three characters further
            // starts what end() wrote. Keys that are not written leave a comment with the reason,
            // and each one names the child's file.
            QCOMPARE(QString::fromStdString(sql.substr(sql.rfind(");\n") + 3)),
                     "-- /data/ORDERS.DB\n"
                     "ALTER TABLE \"ORDERS\" ADD FOREIGN KEY (\"CustNo\") REFERENCES "
                     "\"CUSTOMER\" (\"CustNo\") ON UPDATE CASCADE ON DELETE RESTRICT;\n"
                     "-- /data/ORDERS.DB\n"
                     "-- foreign key (Note) references customer: not written, the fields do "
                     "not match the table's key\n"
                     "-- /data/ORDERS.DB\n"
                     "-- foreign key (CustNo) references ..\\elsewhere\\VENDORS.DB: not "
                     "written, the table is not in this run\n");
        }
        {
            SqlScript script(SqlDialect::Sqlite);
            std::string sql = script.table(customer);
            sql += script.table(orders);
            sql += script.end();
            QVERIFY(sql.find("  FOREIGN KEY (\"CustNo\") REFERENCES \"CUSTOMER\" (\"CustNo\") "
                             "ON UPDATE CASCADE ON DELETE RESTRICT\n);\n") != std::string::npos);
            // The same two tables in the other order need a new script. No later tables were
            // announced to it, so when the child is written it can know just the tables before it.
            SqlScript later(SqlDialect::Sqlite);
            const std::string before = later.table(orders);
            QVERIFY(before.find("FOREIGN KEY") == std::string::npos);
            QVERIFY(before.find("the table is not earlier in this run") != std::string::npos);
            // A table of the same name in another folder is not the parent (the one of the
            // child's folder may still come); the table itself is.
            SqlScript streamed(SqlDialect::Sqlite);
            TableFacts elsewhere = customer;
            elsewhere.path = "/old/CUSTOMER.DB";
            // The table refers to itself, and by its name without extension and in lower case.
            // That is allowed even in SQLite, although the table is not finished when the key is
            // written.
            elsewhere.references = {{{"CustNo"}, "customer", {}, {}, {}}};
            std::string both = streamed.table(elsewhere);
            both += streamed.table(orders);
            QVERIFY(
                both.find("  FOREIGN KEY (\"CustNo\") REFERENCES \"CUSTOMER\" (\"CustNo\")\n") !=
                std::string::npos);
            // The reference of orders has ON UPDATE CASCADE and the one of the table to itself has
            // no action, so this text could come just from orders. It must be absent: orders lies
            // in /data, and the CUSTOMER written so far lies in /old.
            QCOMPARE(both.find("REFERENCES \"CUSTOMER\" (\"CustNo\") ON UPDATE"),
                     std::string::npos);
        }
    }

    // SQLite with the run's later tables known: a foreign key onto a parent still to come is
    // written, the parent read ahead once and created later under the name the key gave it;
    // a parent the run does not hold is still left out.
    void writesForeignKeysOntoLaterTables() {
        const TableFacts customer = customerTable();
        TableFacts orders = ordersTable();
        orders.references = {{{"CustNo"}, "CUSTOMER.DB", {}, "cascade", {}},
                             {{"OrderNo"}, "customer", {}, {}, {}},
                             {{"CustNo"}, "VENDORS.DB", {}, {}, {}}};
        // Another table named "customer" between them, in another folder: the later parent
        // keeps the name its foreign key gave it.
        TableFacts other = customer;
        other.path = "/old/customer.db";
        std::vector<std::string> asked;
        SqlScript script(SqlDialect::Sqlite);
        // The callback gets the child's path, the folder to look in and the table's key, and
        // returns the facts of a table that comes later, or nothing when the run has none. It must
        // be set before the first table() call, since the keys are decided there. The list it
        // fills is captured by reference and has to live as long as the script.
        script.setLaterTables([&](const std::string& child, const std::string& folder,
                                  const std::string& key) -> std::optional<TableFacts> {
            asked.push_back(child + " " + folder + " " + key);
            // The key is a form of the name for comparing: "/data/CUSTOMER.DB" gives "customer",
            // without folder, extension and case. The folder is compared apart, so
            // /old/customer.db would not be taken.
            if (folder == "/data" && key == SqlScript::tableKeyOf(customer.path))
                return customer;
            return std::nullopt;
        });
        // The child comes first and fixes the name "CUSTOMER" for the parent that is read ahead.
        // The other table then finds it taken and becomes "customer_1", although it is created
        // earlier. When the parent comes at last, it must get the fixed name and not a new one, or
        // the foreign key would point at the wrong table.
        std::string sql = script.table(orders);
        sql += script.table(other);
        sql += script.table(customer);
        sql += script.end();
        QVERIFY2(sql.find("  FOREIGN KEY (\"CustNo\") REFERENCES \"CUSTOMER\" (\"CustNo\") "
                          "ON UPDATE CASCADE,\n  FOREIGN KEY (\"OrderNo\") REFERENCES "
                          "\"CUSTOMER\" (\"CustNo\")\n);\n") != std::string::npos,
                 sql.c_str());
        QVERIFY(sql.find("CREATE TABLE \"customer_1\"") < sql.find("CREATE TABLE \"CUSTOMER\""));
        QVERIFY(sql.find("-- foreign key (CustNo) references VENDORS.DB: not written, the table "
                         "is not in this run\n") != std::string::npos);
        // The parent is read once for both keys onto it.
        const std::vector<std::string> reads = {"/data/ORDERS.DB /data customer",
                                                "/data/ORDERS.DB /data vendors"};
        QVERIFY(asked == reads);
    }

    // A container's long names name the table and columns; its comments become COMMENT ON in
    // PostgreSQL (quotes, backslashes and line breaks kept inside the literal) and line
    // comments in SQLite.
    void usesContainerNamesAndComments() {
        ColumnFacts cut = column("CUSTOMER_N", 'C', ftString, 30);
        cut.rules->longName = "customer_name";
        // The comment holds what a literal has trouble with: a backslash, a quote, a line feed and
        // an escape byte. In PostgreSQL the first two are doubled in an E literal and the line
        // feed stays, since a literal may span lines. In SQLite the text stands in a line comment,
        // where the line feed has to go and the quote needs nothing.
        cut.rules->comment = "the name\\' as printed;\nsecond line\x1B[2J";
        TableFacts facts = tableWith(TableFormat::Xbase, {cut});
        facts.path = "/data/CUST.DBF";
        facts.database = DatabaseFacts{"shop.dbc", true, "customers", "all 'our' customers"};
        const std::string postgres = createTableSql(facts, SqlDialect::PostgreSql);
        QCOMPARE(tableNames(postgres), QStringList{"\"customers\""});
        QCOMPARE(columnNames(postgres), QStringList{"\"customer_name\""});
        // This comment has quotes but no backslash, so the literal is a plain one without E.
        QVERIFY(postgres.find("COMMENT ON TABLE \"customers\" IS 'all ''our'' customers';\n") !=
                std::string::npos);
        QVERIFY(postgres.find("COMMENT ON COLUMN \"customers\".\"customer_name\" IS "
                              "E'the name\\\\'' as printed;\nsecond line\xEF\xBF\xBD[2J';\n") !=
                std::string::npos);
        const std::string sqlite = createTableSql(facts, SqlDialect::Sqlite);
        QVERIFY(sqlite.find("-- comment: all 'our' customers\n") != std::string::npos);
        QVERIFY(sqlite.find("; comment: the name\\' as printed;\xEF\xBF\xBDsecond line") !=
                std::string::npos);
    }

    // In a container's table a key names columns by their long names, and a long name may be
    // another column's short name: "instructor" is INSTRUCTO2, not INSTRUCTOR.
    void resolvesLongNamesFirstInAContainersTable() {
        ColumnFacts id = numbered(column("INSTRUCTOR", 'I', ftInteger, 4), 1);
        id.rules->longName = "instructorid";
        ColumnFacts name = numbered(column("INSTRUCTO2", 'C', ftString, 50), 2);
        name.rules->longName = "instructor";
        // The names cross: column 1 is INSTRUCTOR with the long name instructorid, and column 2
        // has the long name instructor. A search through the short names first would find column 1
        // for the key "instructor", and the index would be on the wrong column without any error.
        TableFacts facts = tableWith(TableFormat::Xbase, {id, name});
        facts.path = "/data/INSTRUCTORS.DBF";
        facts.database = DatabaseFacts{"school.dbc", true, "instructors", std::nullopt};
        IndexFacts tag;
        tag.file = "INSTRUCTORS.CDX";
        tag.type = IndexType::Cdx;
        tag.tag = "INSTRUCTOR";
        tag.expression = "instructor";
        facts.indexes = {tag};
        const std::string want =
            "CREATE INDEX \"instructors_INSTRUCTOR\" ON \"instructors\" (\"instructor\");\n";
        QVERIFY(createTableSql(facts, SqlDialect::PostgreSql).find(want) != std::string::npos);
        // The fields the index reader resolved win over the expression.
        facts.indexes[0].fields = std::vector<std::string>{"INSTRUCTOR"};
        QVERIFY(createTableSql(facts, SqlDialect::PostgreSql)
                    .find("ON \"instructors\" (\"instructorid\");\n") != std::string::npos);
    }

    // A caller loads a table's rows between its two parts: the first creates the table with
    // its keys and comments, the second adds its indexes; joined they are the table's script.
    void splitsATablesStatementsAroundItsRows_data() {
        QTest::addColumn<SqlDialect>("dialect");
        QTest::newRow("PostgreSQL") << SqlDialect::PostgreSql;
        QTest::newRow("SQLite") << SqlDialect::Sqlite;
    }
    void splitsATablesStatementsAroundItsRows() {
        QFETCH(SqlDialect, dialect);
        TableFacts facts = tableWithCompanions();
        facts.database->comment = "our customers";
        // NOTE is a plain column without rules, and its tag translates to an ordinary index. The
        // primary tag does not serve for this, as it becomes the key inside CREATE TABLE.
        facts.indexes.push_back({"CUST.CDX", IndexType::Cdx, "NOTE", "NOTE", std::nullopt,
                                 std::nullopt, {}, false, false, false, false});
        const SqlScript::TableStatements parts = SqlScript(dialect).statements(facts);
        // The two sides use separate scripts. One script for both would have the name "customers"
        // taken by the first call, and the second would write another name.
        QCOMPARE(parts.create + parts.afterRows, SqlScript(dialect).table(facts));
        QVERIFY(parts.create.starts_with("-- /data/CUSTOMER.DBF\n"));
        QVERIFY(parts.create.find("CONSTRAINT \"customers_pkey\" PRIMARY KEY") !=
                std::string::npos);
        // An index made after the rows is built in one go, so no CREATE INDEX may stand in the
        // first part. The key is the exception and is made with the table.
        QCOMPARE(parts.create.find("CREATE INDEX"), std::string::npos);
        QVERIFY(parts.afterRows.find("CREATE INDEX \"customers_NOTE\" ON \"customers\"") !=
                std::string::npos);
        QCOMPARE(parts.afterRows.find("CREATE TABLE"), std::string::npos);
        if (dialect == SqlDialect::PostgreSql) {
            QVERIFY(parts.create.find("COMMENT ON TABLE \"customers\"") != std::string::npos);
            // NAME has a comment in the companion facts but no long name, so the statement uses
            // the short name beside the table's long one.
            QVERIFY(parts.create.find("COMMENT ON COLUMN \"customers\".\"NAME\"") !=
                    std::string::npos);
        }
    }

    // For an export the rows load before the columns' rules: CREATE TABLE holds no NOT NULL or
    // CHECK, PostgreSQL gets them as ALTER TABLE for after the rows, SQLite's column comment
    // says they are not enforced. The schema alone keeps them in CREATE TABLE.
    void leavesColumnRulesForAfterTheRows_data() {
        QTest::addColumn<SqlDialect>("dialect");
        QTest::addColumn<QStringList>("rules");
        QTest::newRow("PostgreSQL")
            << SqlDialect::PostgreSql
            << QStringList{R"(ALTER TABLE "CUSTOMER" ALTER COLUMN "QTY" SET NOT NULL;)",
                           R"(ALTER TABLE "CUSTOMER" ADD CHECK ("QTY" >= 1 AND "QTY" <= 9);)"};
        QTest::newRow("SQLite") << SqlDialect::Sqlite << QStringList{};
    }
    void leavesColumnRulesForAfterTheRows() {
        QFETCH(SqlDialect, dialect);
        QFETCH(QStringList, rules);
        ColumnFacts quantity = column("QTY", 'N', ftInteger, 4);
        quantity.rules->required = true;
        quantity.rules->minimum = "1";
        quantity.rules->maximum = "9";
        const TableFacts facts = tableWith(TableFormat::Xbase, {quantity});
        SqlScript apart(dialect);
        // This must be set before statements(), which decides where the rules go. A script without
        // it, used at the end of the test, keeps them in CREATE TABLE.
        apart.setKeysApart(true);
        const SqlScript::TableStatements parts = apart.statements(facts);
        // The comment is cut off first, because SQLite's comment holds the word CHECK and would
        // fail the test for a definition that is right.
        const QString definition =
            QString::fromStdString(parts.create).section('\n', 2, 2).section(" -- ", 0, 0);
        QVERIFY2(definition.startsWith(R"(  "QTY" )") && !definition.contains("NOT NULL") &&
                     !definition.contains("CHECK"),
                 qPrintable(definition));
        QStringList written;
        for (const std::string& rule : parts.rules) written << QString::fromStdString(rule);
        QCOMPARE(written, rules);
        if (dialect == SqlDialect::Sqlite)
            QVERIFY(parts.create.find(
                        "required; CHECK (\"QTY\" >= 1 AND \"QTY\" <= 9) (not enforced") !=
                    std::string::npos);
        // The same facts in a script left at its default show that the rules moved because of the
        // setting and not because they could not be translated.
        const std::string together = SqlScript(dialect).statements(facts).create;
        QVERIFY(together.find(R"("QTY" )") != std::string::npos &&
                together.find(R"( NOT NULL CHECK ("QTY" >= 1 AND "QTY" <= 9))") !=
                    std::string::npos);
    }

    // The identity goes on past the rows loaded; a table named with a trailing backslash stays
    // inside its literal whatever standard_conforming_strings says.
    void continuesIdentitiesWhateverTheNames() {
        TableFacts facts = tableWith(TableFormat::Xbase, {column("ID", 'I', ftAutoInc, 4)});
        facts.columns[0].autoIncrement = AutoIncrementFacts{42, 2};
        // The names are handed over already quoted, as the script would have used them. The
        // backslash is the last character of the table's name, so in a literal it stands just
        // before the closing double quote.
        const SqlTableNames names{quotedIdentifier("ORDERS\\"), {quotedIdentifier("ID")}};
        // The sequence goes on from the larger of the highest loaded ID plus 1 and the file's next
        // value 42: rows up to 10 give 42, rows up to 99 give 100. In an empty table max is null,
        // and GREATEST passes over nulls, so it is 42 again. The last argument, false, makes that
        // very number the next one handed out. The table's name keeps its double quotes inside the
        // literal because the function reads it as an identifier, while the column is given as
        // plain text.
        QCOMPARE(continueIdentitiesSql(facts, names),
                 R"(SELECT setval(pg_get_serial_sequence(E'"ORDERS\\"', 'ID'), )"
                 R"(GREATEST((SELECT max("ID")::bigint FROM "ORDERS\") + 1, 42), false);)"
                 "\n");
    }

    void writesFactsAsReadableText() {
        ColumnFacts flags = column("_NullFlags", '0', ftUnknown, 1);
        // The readable text lists a system column with a remark, where the SQL leaves it out
        // without a word.
        flags.system = true;
        TableFacts facts =
            tableWith(TableFormat::Xbase, {column("NAME", 'C', ftString, 20), flags});
        facts.version = "Visual FoxPro";
        facts.family = "Visual FoxPro";
        facts.xbase = XbaseFacts{true, false, false, "shop.dbc", true};
        // The memo file is named but not found, and its name holds an escape byte. The text must
        // show the name with U+FFFD and say "(missing)", as it goes straight to a terminal.
        facts.files.memo = MemoFileFacts{"T\x1B.FPT", false};
        facts.warn(WarningCode::MemoMissing, "no .fpt file");
        const QString text = QString::fromStdString(factsText(facts));
        QVERIFY(text.endsWith('\n'));
        QVERIFY(text.contains("Table flags     : structural index\n"));
        QVERIFY(text.contains("Database        : shop.dbc\n"));
        QVERIFY(text.contains("Memo file       : T\uFFFD.FPT (missing)\n"));
        // The line joins number, name, native type with width, type name and kind. Decimals do not
        // appear in the brackets when they are 0.
        QVERIFY(text.contains("  1 NAME: C(20) Some type, ftString\n"));
        QVERIFY(text.contains("system column (not in the report)"));
        QVERIFY(text.contains("Warnings\n  memo-missing: no .fpt file\n"));
    }
};

// The tests need no window system, so the main function makes a QCoreApplication and runs on a
// machine without a display. The class is declared in a .cpp file, which is why its generated moc
// code has to be included after it.
QTEST_GUILESS_MAIN(ExportTest)
#include "tst_export.moc"
