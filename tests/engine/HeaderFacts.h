// Everything a header reader states of a table, as lines of text that a test compares at once.
#pragma once

#include <QStringList>

#include "TableFacts.h"

// The facts read from the header itself (not the file size, nor what the size warns of), so
// that a table read from a prefix of its file can be held against the whole.
inline QStringList headerFacts(const TableFacts& facts) {
    // QString::fromStdString reads the bytes as UTF-8, which is what lets names outside ASCII
    // compare as readable text.
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    // These three lines stand for every table, whatever its format. A missing update date shows as
    // "-", so it still fills its place and cannot shift the texts after it.
    QStringList lines{
        text(facts.family) + " " + text(facts.version) + " " + QString::number(facts.versionCode),
        QStringLiteral("header %1 record %2 count %3 updated %4")
            .arg(facts.headerLength)
            .arg(facts.recordLength)
            .arg(facts.recordCount)
            .arg(text(facts.lastUpdate.value_or("-"))),
        "code page " + text(facts.codePage.name) + (facts.encrypted ? " encrypted" : "")};
    // The line is left out when the facts carry no such block, so a block present on one side
    // alone makes the two lists differ in length as well as in text.
    if (const auto& xbase = facts.xbase)
        lines << QStringLiteral("xbase %1%2%3 backlink %4")
                     .arg(xbase->structuralIndex)
                     .arg(xbase->memo)
                     .arg(xbase->databaseContainer)
                     .arg(text(xbase->backlink.value_or("-")));
    if (const auto& paradox = facts.paradox)
        lines << QStringLiteral("paradox type %1 block %2 used %3 keys %4 sort %5 %6 next %7 "
                                "protected %8 name %9")
                     .arg(paradox->fileType)
                     .arg(paradox->blockSize)
                     .arg(paradox->blocksUsed)
                     .arg(paradox->keyFieldCount)
                     .arg(paradox->sortOrderCode)
                     .arg(text(paradox->sortOrder))
                     .arg(paradox->autoIncrementNext)
                     .arg(paradox->writeProtected)
                     .arg(text(paradox->tableName));
    // One line per column, in the table's order. The nine places are filled in turn, the last by a
    // text of its own: six digits, then the counter. An unset nullable shows as 2, apart from a
    // stated 0 or 1. A column with nothing set but a counter at 5 in steps of 1 ends in "flags
    // 200001 next 5 step 1". Without a counter the sixth digit is 0, which tells it from a counter
    // whose next and step are 0.
    for (const ColumnFacts& column : facts.columns)
        lines << QStringLiteral("%1 %2 type %3 length %4.%5 kind %6 %7 %8 flags %9")
                     .arg(column.number)
                     .arg(text(column.name))
                     .arg(column.nativeType)
                     .arg(column.length)
                     .arg(column.decimals)
                     .arg(int(column.kind))
                     .arg(column.size)
                     .arg(column.precision)
                     .arg(QStringLiteral("%1%2%3%4%5%6 next %7 step %8")
                              .arg(column.nullable ? int(*column.nullable) : 2)
                              .arg(column.binary)
                              .arg(column.system)
                              .arg(column.indexed)
                              .arg(column.key)
                              .arg(column.autoIncrement.has_value())
                              .arg(column.autoIncrement ? column.autoIncrement->next : 0)
                              .arg(column.autoIncrement ? column.autoIncrement->step : 0));
    return lines;
}
