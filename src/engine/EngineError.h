// The one error type of the engine: what is wrong and where, then the table it concerns.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class EngineError : public std::runtime_error {
public:
    // fault: a sentence in plain words, from a capital and without its full stop, saying what
    // went wrong and where (field number, byte) where it helps. Faults of companion files, which
    // end up in a table's warnings, stay lower-case parts of a sentence.
    explicit EngineError(const std::string& fault, const std::string& tablePath = {});

    const std::string& fault() const { return m_fault; }
    const std::string& tablePath() const { return m_tablePath; }

private:
    std::string m_fault;
    std::string m_tablePath;
};

// A count or size as a message shows it: digits in groups of three ("4,000").
std::string groupedNumber(std::uint64_t value);

// The faults of a header length that does not fit: past the file's end, or short of the part
// of the header whose size is fixed.
std::string headerPastEndFault(std::uint64_t headerLength, std::uint64_t fileSize);
std::string headerShorterThanFixedFault(std::uint64_t headerLength, std::uint64_t fixedBytes);
