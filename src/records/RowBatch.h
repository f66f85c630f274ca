// A batch of records on their way to a RowSink: the raw records, and the values decoded from
// them into storage the batch owns, so that decoding allocates per batch, not per value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ProblemList.h"
#include "RowValues.h"

// A batch's records are decoded in parts, each ended once its decoded text passes this (a part
// always holds one row): many records naming one large memo must not copy it without end.
inline constexpr std::size_t PartTextBytes = std::size_t{8} << 20;
// The longest memo or blob a row keeps; longer ones are lost (RowCode::ValueTooLong).
inline constexpr std::uint64_t MaxValueBytes = std::uint64_t{256} << 20;

struct RowBatch {
    std::size_t recordLength = 0;
    std::vector<std::uint8_t> raw;  // the records, recordLength bytes each (deciphered)
    std::vector<std::uint64_t> records;
    std::vector<std::uint8_t> deleted;
    std::vector<FieldValue> values;
    ProblemList problems;  // values lost in this batch, in record order
    // The records whose values are decoded, [partBegin, partEnd); values has a place for every
    // record of the batch, those of this part filled.
    std::size_t partBegin = 0;
    std::size_t partEnd = 0;

    std::size_t size() const { return records.size(); }
    std::span<const std::uint8_t> record(std::size_t index) const {
        return std::span<const std::uint8_t>(raw).subspan(index * recordLength, recordLength);
    }

    // Emptied for the next use, keeping what it allocated.
    void clear() {
        raw.clear();
        records.clear();
        deleted.clear();
        arenaSize = 0;
        placed.clear();
        problems = ProblemList();
        partBegin = partEnd = 0;
    }

    // Starts decoding the next part (the first when none was decoded); returns its first
    // record. The previous part's values must have been handed on.
    std::size_t beginPart(std::size_t columns) {
        m_columns = columns;
        // Grown once and kept: each row's values are emptied as it is taken, while in cache.
        if (values.size() < size() * columns)
            values.resize(size() * columns);
        arenaSize = 0;
        placed.clear();
        partBegin = partEnd;
        return partBegin;
    }
    // Whether the record at row goes into the part begun (the first always does); if so, its
    // values are emptied for decoding.
    bool takeIntoPart(std::size_t row) {
        if (row >= size() || (row != partBegin && arenaSize >= PartTextBytes))
            return false;
        std::fill_n(values.begin() + static_cast<std::ptrdiff_t>(row * m_columns), m_columns,
                    FieldValue{});
        return true;
    }
    // Ends the part before row, its values pointing at their text.
    void endPart(std::size_t row) {
        partEnd = row;
        pointIntoArena();
    }
    bool partsLeft() const { return partEnd < size(); }
    std::size_t arenaBytes() const { return arenaSize; }

    // Text made while decoding (converted text, memos) goes into the arena; the value points
    // there once the batch is decoded (the arena may move while it grows).
    void setText(std::size_t value, ValueKind kind, std::string_view text) {
        if (!text.empty())
            std::memcpy(textRoom(value, kind, text.size()), text.data(), text.size());
        else
            textRoom(value, kind, 0);
    }
    // Room for count more bytes of text for values[value], filled by the caller.
    char* textRoom(std::size_t value, ValueKind kind, std::size_t count) {
        if (arenaSize + count > arenaCapacity) {
            // Grown without filling: the room is written before it is read.
            const std::size_t capacity =
                std::max({arenaCapacity * 2, arenaSize + count, std::size_t{4096}});
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (arenaSize != 0)
                std::memcpy(grown.get(), arena.get(), arenaSize);
            arena = std::move(grown);
            arenaCapacity = capacity;
        }
        placed.push_back({value, arenaSize, count});
        arenaSize += count;
        values[value].kind = kind;
        return arena.get() + arenaSize - count;
    }
    // The last text placed is count bytes long after all.
    void shortenLast(std::size_t count) {
        arenaSize = arenaSize - placed.back().length + count;
        placed.back().length = count;
    }

private:
    void pointIntoArena() {
        for (const Placed& text : placed)
            values[text.value].text = std::string_view(arena.get() + text.offset, text.length);
    }

    struct Placed {
        std::size_t value, offset, length;
    };
    std::size_t m_columns = 0;  // values a row, as the part begun says
    std::unique_ptr<char[]> arena;
    std::size_t arenaSize = 0;
    std::size_t arenaCapacity = 0;
    std::vector<Placed> placed;
};

// Fills a batch with the next records; false when there are none left.
class RecordFeed {
public:
    virtual ~RecordFeed() = default;
    virtual bool fill(RowBatch& batch) = 0;
};

// Decodes the next part of a filled batch's records to values (columnCount a row). One per
// thread.
class RecordDecoder {
public:
    virtual ~RecordDecoder() = default;
    virtual void decode(RowBatch& batch) = 0;
};
