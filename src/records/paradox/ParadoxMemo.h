// A Paradox memo file (.mb): checks that each blob pointer of a record names a block of the
// right kind, that the length it states is the block's, that the blob lies inside the file,
// and that no two records share one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class CheckSource;
class ProblemList;

class ParadoxMemo {
public:
    // file: nothing when the memo file is missing. checksum: the table's password checksum
    // when its blocks are enciphered.
    ParadoxMemo(CheckSource* file, std::optional<std::uint32_t> checksum, ProblemList& problems);

    // field: the whole value in the record (the leader, then offset, length and modification
    // number of the blob).
    void check(std::span<const std::uint8_t> field, std::uint64_t record, std::string_view column);

private:
    // Marks the parts of the 4 KiB blocks a blob takes; false when one was taken before.
    bool claim(std::uint64_t block, std::uint64_t mask);

    CheckSource* m_file;
    std::optional<std::uint32_t> m_checksum;
    ProblemList& m_problems;
    // Per 4 KiB block: all bits when a blob has it whole, else one bit per slot taken.
    std::vector<std::uint64_t> m_taken;
};
