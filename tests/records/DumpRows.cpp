// tabulix_dump_rows [--password=TEXT] [--include-deleted] TABLE: a table's rows as JSON lines,
// for comparison with an independent reader. First line: the columns; then one line a row;
// last line: counts and the lost values. Values: null, numbers, true/false, strings for text;
// {"decimal": "..."}, {"double": "..."}, {"date": "YYYY-MM-DD"}, {"time": "HH:MM:SS.mmm"},
// {"timestamp": "YYYY-MM-DDTHH:MM:SS.mmm"}, {"hex": "..."} for the rest.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "EngineError.h"
#include "RowReader.h"
#include "ShortestDecimal.h"
#include "Table.h"

namespace {

using nlohmann::json;

// Prints one table as JSON lines on standard output. main opens the table through the engine,
// closes it again, and passes the facts it left to readRows, which hands batches of decoded rows
// to JsonLines. Each row becomes one line by way of valueJson, which calls dayText and timeText
// for the calendar kinds. The column line is written before the read and the totals after it, so
// output ended by an error lacks its last line, and the exit status is then 2.
std::string dayText(std::int64_t days) {
    using namespace std::chrono;
    // Days are counted from 1970-01-01, the epoch of sys_days: 0 gives 1970-01-01 and -1 gives
    // 1969-12-31.
    const year_month_day date{sys_days(std::chrono::days(days))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// Takes milliseconds since midnight: 3723004 gives 01:02:03.004. The count must not be negative,
// which is why valueJson rounds a timestamp's day down before it passes the rest on.
std::string timeText(std::int64_t milliseconds) {
    char text[16];
    std::snprintf(
        text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(milliseconds / 3600000),
        static_cast<int>(milliseconds / 60000 % 60), static_cast<int>(milliseconds / 1000 % 60),
        static_cast<int>(milliseconds % 1000));
    return text;
}

json valueJson(const FieldValue& value) {
    switch (value.kind) {
        case ValueKind::Null:
            return nullptr;
        case ValueKind::Integer:
            return value.integer;
        // Goes out as a string, since a reader of JSON may turn a number into a double and lose
        // digits.
        case ValueKind::Decimal:
            return {{"decimal", std::string(value.text)}};
        case ValueKind::Double:
            return {{"double", shortestDecimal(value.real)}};
        case ValueKind::Date:
            return {{"date", dayText(value.integer)}};
        case ValueKind::Time:
            return {{"time", timeText(value.integer)}};
        case ValueKind::Timestamp: {
            // Division drops the fraction toward zero, so a negative value is first lowered by one
            // less than a day. For -1 the day is -86400000 / 86400000 = -1, and the time left is
            // 86399999, so the result is 1969-12-31T23:59:59.999.
            const std::int64_t day = value.integer >= 0 ? value.integer / 86400000
                                                        : (value.integer - 86399999) / 86400000;
            return {{"timestamp", dayText(day) + "T" + timeText(value.integer - day * 86400000)}};
        }
        case ValueKind::Boolean:
            return value.integer != 0;
        case ValueKind::Text:
            return std::string(value.text);
        case ValueKind::Bytes: {
            std::string hex;
            constexpr char Digits[] = "0123456789abcdef";
            for (const char c : value.text) {
                // The cast keeps a byte from 0x80 up from becoming a negative index where char is
                // signed: 0xE9 gives "e", then "9".
                hex += Digits[static_cast<unsigned char>(c) >> 4];
                hex += Digits[static_cast<unsigned char>(c) & 0xF];
            }
            return {{"hex", hex}};
        }
    }
    return nullptr;
}

class JsonLines final : public RowSink {
public:
    void rows(const RowBatchView& batch) override {
        for (std::size_t i = 0; i < batch.rows(); ++i) {
            json values = json::array();
            for (const FieldValue& value : batch.row(i)) values.push_back(valueJson(value));
            std::cout << json{{"record", batch.records[i]},
                              {"deleted", batch.deleted[i] != 0},
                              {"values", values}}
                             .dump()
                      << '\n';
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    RowReadOptions options;
    std::string path;
    // The last argument that is not one of the two options is taken as the table. The 11 below is
    // the length of "--password=".
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--password="))
            options.control.password = argument.substr(11);
        else if (argument == "--include-deleted")
            options.includeDeleted = true;
        else
            path = argument;
    }
    try {
        TTable table;
        // A second request gets no password, so one that was refused is not offered again.
        table.setPasswordPrompt([&](const std::string&, bool retry) {
            return retry ? std::nullopt : options.control.password;
        });
        table.setTableName(path);
        table.setActive(true);
        table.setActive(false);
        // Bound by reference, so table has to stay in scope until the rows are read.
        const TableFacts& facts = table.Facts();
        json names = json::array();
        // Outside Paradox a system column, such as the null flags of a Visual FoxPro table, is not
        // named here.
        for (const ColumnFacts& column : facts.columns)
            if (facts.format == TableFormat::Paradox || !column.system)
                names.push_back(column.name);
        std::cout << json{{"columns", names}, {"codePage", facts.codePage.name}}.dump() << '\n';
        JsonLines sink;
        const RowReadResult result = readRows(facts, options, sink);
        json lost = json::array();
        for (const CheckProblem& problem : result.lost) {
            json examples = json::array();
            for (const CheckExample& example : problem.examples)
                examples.push_back({{"record", example.record},
                                    {"column", example.column},
                                    {"bytes", example.bytes},
                                    {"fault", example.fault}});
            lost.push_back(
                {{"code", problem.code}, {"count", problem.count}, {"examples", examples}});
        }
        std::cout << json{{"rows", result.rows}, {"deleted", result.deleted}, {"lost", lost}}.dump()
                  << '\n';
    } catch (const std::exception& error) {
        std::cerr << "tabulix_dump_rows: " << error.what() << '\n';
        return 2;
    }
    return 0;
}
