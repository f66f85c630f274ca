/*
 * Every way of adding looks its code up through problem() first, so a code has one entry whose
 * count keeps growing after its examples are full.
 */
#include "ProblemList.h"

#include <algorithm>

std::string shownBytes(std::span<const std::uint8_t> bytes) {
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes.first(std::min(bytes.size(), MaxShownBytes))) {
        // The backslash is escaped too, as \x5C, so a backslash in the result always starts an
        // escape.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += Hex[byte >> 4];
            text += Hex[byte & 0x0F];
        }
    }
    if (bytes.size() > MaxShownBytes)
        text += "...";
    return text;
}

// A new code starts at count 0 and the caller adds to it. The reference holds only until the next
// call, as push_back may move the entries.
CheckProblem& ProblemList::problem(std::string_view code) {
    const auto found = std::ranges::find(m_problems, code, &CheckProblem::code);
    if (found != m_problems.end())
        return *found;
    m_problems.push_back({std::string(code), 0, {}});
    return m_problems.back();
}

void ProblemList::add(std::string_view code, std::uint64_t record, std::string_view column,
                      std::span<const std::uint8_t> bytes, std::string_view fault) {
    CheckProblem& found = problem(code);
    ++found.count;
    if (found.examples.size() < MaxExamples)
        found.examples.push_back(
            {record, std::string(column), shownBytes(bytes), std::string(fault)});
}

void ProblemList::addMany(std::string_view code, std::uint64_t count, std::string fault) {
    CheckProblem& found = problem(code);
    found.count += count;
    if (found.examples.size() < MaxExamples)
        found.examples.push_back({0, {}, {}, std::move(fault)});
}

void ProblemList::absorb(std::vector<CheckProblem> more) {
    for (CheckProblem& found : more) {
        CheckProblem& kept = problem(found.code);
        // The whole count is added even where examples are dropped: with two kept and three more
        // arriving, one moves over and two are left behind.
        kept.count += found.count;
        for (CheckExample& example : found.examples) {
            if (kept.examples.size() == MaxExamples)
                break;
            kept.examples.push_back(std::move(example));
        }
    }
}
