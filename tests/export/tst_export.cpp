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

namespace {

ColumnFacts column(std::string name, std::uint8_t nativeType, TFieldType kind,
                   std::uint16_t length = 0, std::uint8_t decimals = 0) {
    ColumnFacts facts;
    facts.number = 1;
    facts.name = std::move(name);
    facts.nativeType = nativeType;
    facts.kind = kind;
    facts.length = length;
    facts.decimals = decimals;
    facts.size = kind == ftString ? length : 0;
    facts.nativeTypeName = "Some type";
    return facts;
}

TableFacts tableWith(TableFormat format, std::vector<ColumnFacts> columns) {
    TableFacts facts;
    facts.path = "/data/CUSTOMER.DBF";
    facts.format = format;
    facts.columns = std::move(columns);
    return facts;
}

QJsonObject parsed(const std::string& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("not JSON: %s", line.c_str());
    return document.object();
}

// The one column line of a CREATE TABLE statement, without its indentation.
QString columnLine(const TableFacts& facts, SqlDialect dialect) {
    const QString statement = QString::fromStdString(createTableSql(facts, dialect));
    return statement.section('\n', 1, 1).trimmed();
}

// A Visual FoxPro table in a container, with a structural index, rules and a foreign key, and
// a Paradox key file: what the companion readers fill in, built by hand.
TableFacts tableWithCompanions() {
    ColumnFacts id = column("CUSTID", 'I', ftInteger, 4);
    id.rules.longName = "customer_id";
    id.rules.required = true;
    id.rules.minimum = "1";
    id.rules.maximum = "99999";
    ColumnFacts name = column("NAME", 'C', ftString, 30);
    name.number = 2;
    name.rules.required = false;
    name.rules.defaultValue = "\"unknown\"";
    name.rules.rule = "!EMPTY(NAME)";
    name.rules.comment = "as on the \x1B[2Jinvoice";
    name.rules.picture = "&&&";
    name.rules.lookup = "NAMES.DB";
    ColumnFacts plain = column("NOTE", 'C', ftString, 10);
    plain.number = 3;
    TableFacts facts = tableWith(TableFormat::Xbase, {id, name, plain});
    facts.indexes = {
        {"CUST.CDX",
         "cdx",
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
         "cdx",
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
         "px",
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
    facts.references = {
        {{"REGION", "CITY"},
         "regions",
         std::vector<std::string>{"ID", "CITY"},
         "cascade",
         std::nullopt},
        {{"AGENT"}, "agents", std::nullopt, std::nullopt, "restrict"},
    };
    facts.database = DatabaseFacts{"shop.dbc", true, "customers", std::nullopt};
    return facts;
}

}  // namespace

class ExportTest : public QObject {
    Q_OBJECT

private slots:
    void writesOneJsonObjectPerTable() {
        TableFacts facts = tableWith(TableFormat::Xbase, {column("ID", 'I', ftAutoInc, 4)});
        facts.columns[0].autoIncrement = AutoIncrementFacts{42, 2};
        facts.columns[0].nullable = false;
        facts.codePage = {"CP1252", CodePageSource::LanguageDriver};
        facts.files.memo = MemoFileFacts{"CUSTOMER.FPT", false};
        facts.files.indexes = {"CUSTOMER.CDX"};
        facts.warn(WarningCode::MemoMissing, "no memo");
        const std::string line = factsJson("/data/Kund\xE9n\n.dbf", facts);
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
        facts.paradox.emplace();
        facts.lastUpdate = "2020-06-23";
        const QJsonObject table = parsed(factsJson("T.DB", facts));
        const QJsonObject field = table["fields"].toArray()[0].toObject();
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
        QTest::newRow("longer than the room for a table") << QString(20000, 'x') + "\"";
    }
    void stringsComeBackAsWritten() {
        QFETCH(QString, text);
        const std::string bytes = text.toStdString();
        TableFacts facts = tableWith(
            TableFormat::Xbase, {column(bytes, 'C', ftString, 10), column(bytes, 'N', ftBCD, 5)});
        const QJsonObject table = parsed(factsJson("/data/" + bytes + ".dbf", facts));
        QCOMPARE(table["path"].toString(), "/data/" + text + ".dbf");
        const QJsonArray fields = table["fields"].toArray();
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[0].toObject()["name"].toString(), text);
        QCOMPARE(fields[1].toObject()["name"].toString(), text);
        QCOMPARE(fields[1].toObject()["nativeType"].toString(), "N");
        QCOMPARE(parsed(errorJson(bytes, bytes))["error"].toString(), text);
    }

    void writesErrorsWithTheirLinesKept() {
        const QJsonObject error =
            parsed(errorJson("/t/\x1B[2Jx.dbf", "the table file does not exist\n/t/\x1B[2Jx.dbf"));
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
        const QJsonDocument document = QJsonDocument::fromJson("[" + written + "]");
        QCOMPARE(document.array().at(0).toString(), read);
    }

    void encodesBase64_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one") << QByteArray("f");
        QTest::newRow("two") << QByteArray("fo");
        QTest::newRow("three") << QByteArray("foo");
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
        QVERIFY(byName["fields"].isNull());
        QVERIFY(byName["descending"].toBool());
        const QJsonObject paradox = indexes[2].toObject();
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
        QCOMPARE(table["indexes"].toArray(), QJsonArray());
        QCOMPARE(table["references"].toArray(), QJsonArray());
        QVERIFY(table.contains("database") && table["database"].isNull());
    }

    // A section per index file, one for rules and references; none where nothing is known.
    void writesIndexesAndRulesAsReadableText() {
        const std::string text = factsText(tableWithCompanions());
        const auto from = text.find("Indexes in ");
        const auto to = text.find("No warnings\n");
        QVERIFY(from != std::string::npos && to != std::string::npos);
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
        const auto xbase = [](const char* title, char letter, TFieldType kind, int length,
                              int decimals, const char* postgres, const char* sqlite) {
            QTest::newRow(title) << false << int(letter) << int(kind) << length << decimals
                                 << postgres << sqlite;
        };
        const auto paradox = [](const char* title, int code, TFieldType kind, int length,
                                const char* postgres, const char* sqlite) {
            QTest::newRow(title) << true << code << int(kind) << length << 0 << postgres << sqlite;
        };
        xbase("C", 'C', ftString, 30, 0, "varchar(30)", "VARCHAR(30)");
        xbase("C of width 0", 'C', ftUnknown, 0, 0, "bytea", "BLOB");
        xbase("N keeps width and decimals", 'N', ftBCD, 12, 2, "numeric(12,2)", "NUMERIC(12,2)");
        xbase("N of width 0", 'N', ftBCD, 0, 5, "numeric", "NUMERIC");
        xbase("F is digits too", 'F', ftFloat, 20, 4, "numeric(20,4)", "NUMERIC(20,4)");
        xbase("D", 'D', ftDate, 8, 0, "date", "DATE");
        xbase("L", 'L', ftBoolean, 1, 0, "boolean", "BOOLEAN");
        xbase("M", 'M', ftMemo, 10, 0, "text", "TEXT");
        xbase("G", 'G', ftDBaseOle, 10, 0, "bytea", "BLOB");
        xbase("B dBASE", 'B', ftBlob, 10, 0, "bytea", "BLOB");
        xbase("B Visual FoxPro", 'B', ftFloat, 8, 4, "double precision", "REAL");
        xbase("P", 'P', ftGraphic, 10, 0, "bytea", "BLOB");
        xbase("I", 'I', ftInteger, 4, 0, "integer", "INTEGER");
        xbase("O", 'O', ftFloat, 8, 0, "double precision", "REAL");
        xbase("@", '@', ftDateTime, 8, 0, "timestamp", "TIMESTAMP");
        xbase("T", 'T', ftDateTime, 8, 0, "timestamp", "TIMESTAMP");
        xbase("Y", 'Y', ftCurrency, 8, 4, "numeric(19,4)", "NUMERIC(19,4)");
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
        paradox("Formatted memo", 0x0E, ftFmtMemo, 20, "bytea", "BLOB");
        paradox("OLE", 0x0F, ftParadoxOle, 20, "bytea", "BLOB");
        paradox("Graphic", 0x10, ftGraphic, 20, "bytea", "BLOB");
        paradox("Time", 0x14, ftTime, 4, "time", "TIME");
        paradox("Timestamp", 0x15, ftDateTime, 8, "timestamp", "TIMESTAMP");
        paradox("Bytes", 0x18, ftBytes, 16, "bytea", "BLOB");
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
        QCOMPARE(columnLine(facts, SqlDialect::PostgreSql), "\"C\" " + postgres);
        QCOMPARE(columnLine(facts, SqlDialect::Sqlite), "\"C\" " + sqlite);
    }

    void mapsBcdBinaryAndCountersByTheirDetails() {
        ColumnFacts bcd = column("Amount", 0x17, ftBCD, 2, 2);
        QCOMPARE(columnLine(tableWith(TableFormat::Paradox, {bcd}), SqlDialect::PostgreSql),
                 "\"Amount\" numeric(32,2)");
        ColumnFacts binary = column("RAW", 'C', ftString, 10);
        binary.binary = true;
        QCOMPARE(columnLine(tableWith(TableFormat::Xbase, {binary}), SqlDialect::Sqlite),
                 "\"RAW\" BLOB");
        ColumnFacts counter = column("ID", 'I', ftAutoInc, 4);
        counter.autoIncrement = AutoIncrementFacts{78, 1};
        const TableFacts counted = tableWith(TableFormat::Xbase, {counter});
        QCOMPARE(columnLine(counted, SqlDialect::PostgreSql),
                 "\"ID\" integer GENERATED BY DEFAULT AS IDENTITY (START WITH 78)");
        QCOMPARE(columnLine(counted, SqlDialect::Sqlite), "\"ID\" INTEGER");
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
        hidden.system = true;
        TableFacts facts = tableWith(TableFormat::Paradox, {id, sub, hidden});
        facts.path = "/data/my \"orders\".db";
        QCOMPARE(createTableSql(facts, SqlDialect::PostgreSql),
                 "CREATE TABLE \"my \"\"orders\"\"\" (\n"
                 "  \"Id\" integer,\n"
                 "  \"Sub \"\"part\"\"\" smallint,\n"
                 "  PRIMARY KEY (\"Id\", \"Sub \"\"part\"\"\")\n"
                 ");\n");
    }

    // Paradox keeps a descriptor with an empty name; "" is no identifier in either database.
    void namesAColumnWithoutAName() {
        ColumnFacts unnamed = column("", 0x04, ftInteger, 4);
        unnamed.number = 3;
        const TableFacts facts = tableWith(TableFormat::Paradox, {unnamed});
        QCOMPARE(columnLine(facts, SqlDialect::PostgreSql), "\"column_3\" integer");
        QCOMPARE(columnLine(facts, SqlDialect::Sqlite), "\"column_3\" INTEGER");
    }

    void sqliteGetsACommentForATableWithoutColumns() {
        const TableFacts empty = tableWith(TableFormat::Xbase, {});
        QCOMPARE(createTableSql(empty, SqlDialect::Sqlite),
                 "-- \"CUSTOMER\" has no columns, and SQLite cannot create a table without any\n");
        QCOMPARE(createTableSql(empty, SqlDialect::PostgreSql),
                 "CREATE TABLE \"CUSTOMER\" (\n);\n");
    }

    void writesFactsAsReadableText() {
        ColumnFacts flags = column("_NullFlags", '0', ftUnknown, 1);
        flags.system = true;
        TableFacts facts =
            tableWith(TableFormat::Xbase, {column("NAME", 'C', ftString, 20), flags});
        facts.version = "Visual FoxPro";
        facts.family = "Visual FoxPro";
        facts.xbase = XbaseFacts{true, false, false, "shop.dbc"};
        facts.files.memo = MemoFileFacts{"T\x1B.FPT", false};
        facts.warn(WarningCode::MemoMissing, "no .fpt file");
        const QString text = QString::fromStdString(factsText(facts));
        QVERIFY(text.endsWith('\n'));
        QVERIFY(text.contains("Table flags     : structural index\n"));
        QVERIFY(text.contains("Database        : shop.dbc\n"));
        QVERIFY(text.contains("Memo file       : T\uFFFD.FPT (missing)\n"));
        QVERIFY(text.contains("  1 NAME: C(20) Some type, ftString\n"));
        QVERIFY(text.contains("system column (not in the report)"));
        QVERIFY(text.contains("Warnings\n  memo-missing: no .fpt file\n"));
    }
};

QTEST_GUILESS_MAIN(ExportTest)
#include "tst_export.moc"
