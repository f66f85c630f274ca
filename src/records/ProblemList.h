// The problems a check finds, counted by code, with the first few examples of each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TableCheck.h"

// Examples kept per problem: enough to find the place, few enough to read.
inline constexpr std::size_t MaxExamples = 3;
// Bytes of a value shown in an example; longer values are cut.
inline constexpr std::size_t MaxShownBytes = 32;

// Bytes as printable ASCII, everything else (and the backslash) as \xNN; cut after
// MaxShownBytes with "...". Safe on any terminal.
std::string shownBytes(std::span<const std::uint8_t> bytes);

class ProblemList {
public:
    // Goes on counting problems found before, by their codes.
    explicit ProblemList(std::vector<CheckProblem> problems = {}) : m_problems(std::move(problems)) {}

    // One more of code; the example is kept while there are fewer than MaxExamples. Builds
    // no text once the examples are full.
    void add(std::string_view code, std::uint64_t record, std::string_view column,
             std::span<const std::uint8_t> bytes, std::string_view fault);
    // count more of code at once, with one example (record 0: the table as a whole).
    void addMany(std::string_view code, std::uint64_t count, std::string fault);

    // Problems found elsewhere, later in the table: counts added, examples while there is room.
    void absorb(std::vector<CheckProblem> more);

    bool empty() const { return m_problems.empty(); }
    std::vector<CheckProblem> take() { return std::move(m_problems); }

private:
    CheckProblem& problem(std::string_view code);

    std::vector<CheckProblem> m_problems;  // in the order first found; a few codes at most
};
