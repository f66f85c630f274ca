// Prints a script of hand-built schemas (keys, indexes, rules, references, container names and
// comments) for the dialect named, for check-sql.py to load into a real database. The last line
// says how many indexes that are not unique and how many foreign keys the database must hold.
#include <cstdio>
#include <cstring>
#include <string>

#include "SqlScript.h"

namespace {

ColumnFacts column(std::uint32_t number, std::string name, std::uint8_t nativeType, TFieldType kind,
                   std::uint16_t length = 0, std::uint8_t decimals = 0) {
    ColumnFacts facts;
    facts.number = number;
    facts.name = std::move(name);
    facts.nativeType = nativeType;
    facts.nativeTypeName = "sample";
    facts.kind = kind;
    facts.length = length;
    facts.decimals = decimals;
    facts.size = kind == ftString ? length : 0;
    return facts;
}

// A Paradox table with a key, a composite index and a unique single-field index.
TableFacts customer() {
    TableFacts facts;
    facts.path = "/samples/CUSTOMER.DB";
    facts.format = TableFormat::Paradox;
    facts.columns = {column(1, "CustNo", 0x04, ftInteger, 4), column(2, "Name", 0x01, ftString, 30),
                     column(3, "City", 0x01, ftString, 20), column(4, "Limit", 0x17, ftBCD, 2, 2)};
    facts.columns[0].key = true;
    facts.columns[3].rules->minimum = "0";
    facts.columns[3].rules->maximum = "99999";
    facts.columns[3].rules->defaultValue = "100";
    facts.indexes = {{"CUSTOMER.PX",
                      IndexType::Px,
                      {},
                      {},
                      {},
                      std::vector<std::string>{"CustNo"},
                      {},
                      true,
                      false,
                      false,
                      true},
                     {"CUSTOMER.XG0",
                      IndexType::Xgn,
                      "ByPlace",
                      {},
                      {},
                      std::vector<std::string>{"City", "Name"},
                      {false, true},
                      false,
                      false,
                      false,
                      false},
                     {"CUSTOMER.X02",
                      IndexType::Xnn,
                      {},
                      {},
                      {},
                      std::vector<std::string>{"Name"},
                      {},
                      true,
                      false,
                      false,
                      false}};
    return facts;
}

IndexFacts tag(const char* name, const char* expression, const char* filter = nullptr) {
    IndexFacts index{"ORDERS.CDX", IndexType::Cdx, name, expression, {}, {}, {},
                     false,        false,          false, false};
    if (filter)
        index.filter = filter;
    return index;
}

// A Visual FoxPro table in a container: long names, rules, every kind of tag, a reference.
TableFacts orders() {
    TableFacts facts;
    facts.path = "/samples/ORDERS.DBF";
    facts.database = DatabaseFacts{"shop.dbc", true, "order_book", "Orders, 'quoted' \\ and\nmore"};
    facts.columns = {column(1, "ID", 'I', ftInteger, 4),     column(2, "CUSTNO", 'I', ftInteger, 4),
                     column(3, "NAME", 'C', ftString, 20),   column(4, "LAST", 'C', ftString, 20),
                     column(5, "FIRST", 'C', ftString, 20),  column(6, "BORN", 'D', ftDate, 8),
                     column(7, "AMOUNT", 'N', ftBCD, 10, 2), column(8, "ACTIVE", 'L', ftBoolean, 1),
                     column(9, "WIDE", 'N', ftBCD, 20, 2),   column(10, "xmin", 'N', ftBCD, 10, 0)};
    *facts.columns[2].rules = {
        "customer_name", "who\\'s \"it\"", "\"N/A\"", true, {}, {}, {}, {}, {}, true};
    facts.columns[5].rules->defaultValue = "{^2000-01-01}";
    facts.columns[6].rules->minimum = "0";
    facts.columns[6].rules->maximum = "1000";
    facts.columns[6].rules->defaultValue = "5";
    facts.columns[8].rules->minimum = "-1";
    facts.columns[8].rules->rule = "WIDE <> 7";
    IndexFacts candidate = tag("CAND", "UPPER(NAME)");
    candidate.candidate = true;
    IndexFacts unique = tag("ONCE", "LAST");
    unique.unique = true;
    IndexFacts primary = tag("ID", "ID");
    primary.primary = primary.candidate = true;
    // xBase joins fixed-width values padded: ("A", "BC") and ("AB", "C") are two keys.
    IndexFacts pair = tag("PAIR", "LAST+FIRST");
    pair.candidate = true;
    IndexFacts descending = tag("BACK", "NAME");
    descending.descending = true;
    facts.indexes = {tag("WHO", "UPPER(LAST+FIRST)"),
                     tag("DAY", "DTOS(BORN)+NAME"),
                     tag("SUM", "STR(AMOUNT,8,2)+NAME"),
                     tag("SOME", "NAME", "AMOUNT >= 10 .AND. ACTIVE .OR. NAME == \"x'\\\""),
                     candidate,
                     unique,
                     primary,
                     descending,
                     pair,
                     tag("BIG", "NAME", "WIDE > 5"),
                     tag("CUT", "SUBSTR(NAME,1,3)"),
                     tag("BAD", "NAME); DROP TABLE x; --")};
    facts.references = {{{"CUSTNO"}, "CUSTOMER.DB", {}, "cascade", "restrict"}};
    return facts;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool sqlite = argc > 1 && std::strcmp(argv[1], "sqlite") == 0;
    SqlScript script(sqlite ? SqlDialect::Sqlite : SqlDialect::PostgreSql);
    // SQLite takes a reference only to a table written before; PostgreSQL in any order.
    std::string out = sqlite ? script.table(customer()) : script.table(orders());
    out += sqlite ? script.table(orders()) : script.table(customer());
    out += script.end();
    out += "-- expect 8 1\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
