/*
 * Maps table columns to Parquet columns and feeds rows to a Parquet writer. parquetColumns decides
 * each column's meaning first; ParquetRows then writes values by position, so the writer's columns
 * must stand in the order parquetColumns gives. A value that its column cannot hold is put on the
 * list of lost values and replaced by null. Where the column is required, a null ends the work
 * with an exception instead.
 */
#include "ParquetRows.h"

#include <limits>

#include "DayLength.h"
#include "RowReader.h"
#include "UnscaledDecimal.h"

namespace {

// Picks the narrowest of three widths: up to 2 bytes gives Int16, 3 or 4 give Int32, more give
// Int64.
ColumnMeaning integerMeaning(std::uint8_t bytes) {
    if (bytes <= 2) {
        return ColumnMeaning::Int16;
    }
    return bytes <= 4 ? ColumnMeaning::Int32 : ColumnMeaning::Int64;
}

ParquetColumn parquetColumn(const std::string& name, const ValueColumn& values,
                            bool keepRequired) {
    // Starts as a text column, which the cases below replace; Null and Text keep it. A column is
    // required only if the caller asks for that and the source column is not nullable.
    ParquetColumn column{name, ColumnMeaning::String, keepRequired && !values.nullable, 0, 0};
    switch (values.kind) {
        case ValueKind::Integer:
            column.meaning = integerMeaning(values.integerBytes);
            break;
        case ValueKind::Decimal:
            // Decimals of no stated size or of more digits than Parquet's decimals hold stay
            // exact as text.
            if (values.precision >= 1 && values.precision <= MaxDecimalPrecision &&
                values.scale <= values.precision) {
                column.meaning = ColumnMeaning::Decimal;
                column.precision = values.precision;
                column.scale = values.scale;
            }
            break;
        case ValueKind::Double:
            column.meaning = ColumnMeaning::Double;
            break;
        case ValueKind::Date:
            column.meaning = ColumnMeaning::Date;
            break;
        case ValueKind::Time:
            column.meaning = ColumnMeaning::TimeMillis;
            break;
        case ValueKind::Timestamp:
            column.meaning = ColumnMeaning::TimestampMillis;
            break;
        case ValueKind::Boolean:
            column.meaning = ColumnMeaning::Boolean;
            break;
        case ValueKind::Bytes:
            column.meaning = ColumnMeaning::Binary;
            break;
        case ValueKind::Null:
        case ValueKind::Text:
            break;
    }
    return column;
}

template <typename Narrow>
bool within(std::int64_t value) {
    return value >= std::numeric_limits<Narrow>::min() &&
           value <= std::numeric_limits<Narrow>::max();
}

// Int64 needs no test, because the value already comes as a 64-bit integer.
bool integerFits(ColumnMeaning meaning, std::int64_t value) {
    switch (meaning) {
        case ColumnMeaning::Int16:
            return within<std::int16_t>(value);
        case ColumnMeaning::Int32:
            return within<std::int32_t>(value);
        default:
            return true;
    }
}

}  // namespace

std::vector<ParquetColumn> parquetColumns(const RowTarget& target, bool keepRequired) {
    std::vector<ParquetColumn> columns;
    for (std::size_t index = 0; index < target.values.size(); ++index) {
        // The use of at() makes a target with fewer names than values throw instead of reading
        // past the names.
        columns.push_back(
            parquetColumn(target.columns.at(index), target.values[index], keepRequired));
    }
    if (!target.deletedColumn.empty()) {
        // Last in the list, as rows() writes the flag after the other values. It can be required
        // whatever keepRequired says, since rows() gives it a value for each row.
        columns.push_back({target.deletedColumn, ColumnMeaning::Boolean, true, 0, 0});
    }
    return columns;
}

ParquetRows::ParquetRows(ParquetFileWriter& writer, const RowTarget& target, ProblemList& lost)
    : m_writer(writer), m_target(target), m_lost(lost) {}

void ParquetRows::rows(const RowBatchView& batch) {
    for (std::size_t row = 0; row < batch.rows(); ++row) {
        const std::span<const FieldValue> values = batch.row(row);
        // The writer is told no column numbers: each column must get exactly one value or null, in
        // order, before endRow. This is why a lost value still has to be written as null.
        for (std::size_t column = 0; column < values.size(); ++column) {
            add(values[column], column, batch.records[row]);
        }
        if (!m_target.deletedColumn.empty()) {
            m_writer.addBoolean(batch.deleted[row] != 0);
        }
        m_writer.endRow();
    }
}

void ParquetRows::addLost(std::size_t column, std::uint64_t record, const FieldValue& value,
                          std::string_view fault) {
    // The loss is recorded before the null is written, so it is on the list even when addNull
    // throws for a required column.
    m_lost.add(RowCode::NumberRange, record, m_target.columns[column],
               {reinterpret_cast<const std::uint8_t*>(value.text.data()), value.text.size()},
               fault);
    addNull(column);
}

void ParquetRows::addNull(std::size_t column) {
    // Reached for a null in the source and for a lost value alike. The exception leaves the
    // current row unfinished, without its endRow.
    if (m_writer.columns()[column].required) {
        throw RequiredValueMissing("column \"" + m_target.columns[column] +
                                   "\": a record has no value in a column the table requires");
    }
    m_writer.addNull();
}

void ParquetRows::add(const FieldValue& value, std::size_t column, std::uint64_t record) {
    const ParquetColumn& target = m_writer.columns()[column];
    switch (value.kind) {
        case ValueKind::Null:
            addNull(column);
            return;
        case ValueKind::Decimal:
            // parquetColumn leaves a decimal column as text when its size is unknown or too large;
            // the digits are then passed on unchanged.
            if (target.meaning == ColumnMeaning::String) {
                // Parquet stores a decimal as a whole number without its point: 12.34 at scale 2
                // is 1234. The value is lost if no such number results or if it does not fit the
                // column's precision.
                m_writer.addBytes(value.text);
            } else if (const auto unscaled = unscaledDecimal(value.text, target.scale);
                       unscaled && decimalFits(target.precision, *unscaled)) {
                m_writer.addDecimal(*unscaled);
            } else {
                addLost(column, record, value, "a number with more digits than its column holds");
            }
            return;
        case ValueKind::Date:
            // Parquet's dates are 32-bit day counts, so a wider value is refused here rather than
            // cut off.
            if (!within<std::int32_t>(value.integer)) {
                addLost(column, record, value, "a date outside the range of Parquet's dates");
                return;
            }
            m_writer.addInteger(value.integer);
            return;
        case ValueKind::Time:
            // The upper end is excluded: a value equal to MillisecondsPerDay belongs to the next
            // day and counts as lost.
            if (value.integer < 0 || value.integer >= MillisecondsPerDay) {
                addLost(column, record, value, "a time of day outside the day");
                return;
            }
            m_writer.addInteger(value.integer);
            return;
        case ValueKind::Integer:
            // The column's width comes from its declared bytes, not from its values, so each value
            // is tested: an Int16 column takes 32767 but loses 32768.
            if (!integerFits(target.meaning, value.integer)) {
                addLost(column, record, value, "an integer wider than its column");
                return;
            }
            m_writer.addInteger(value.integer);
            return;
        case ValueKind::Timestamp:
            m_writer.addInteger(value.integer);
            return;
        case ValueKind::Boolean:
            m_writer.addBoolean(value.integer != 0);
            return;
        case ValueKind::Double:
            m_writer.addDouble(value.real);
            return;
        case ValueKind::Text:
        case ValueKind::Bytes:
            m_writer.addBytes(value.text);
            return;
    }
}
