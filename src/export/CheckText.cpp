/*
 * Turns a check result into indented lines: a summary, then each problem with its examples, then
 * the notes. recordsLine serves both the sound and the faulty summary, and exampleLine both
 * problems and notes.
 */
#include "CheckText.h"

namespace {

std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string recordsLine(const CheckResult& result) {
    std::string line = counted(result.recordsRead, "record", "records") + " read";
    if (result.recordsStated != result.recordsRead)
        line += " (the header states " + std::to_string(result.recordsStated) + ")";
    if (result.deleted != 0)
        line += ", " + std::to_string(result.deleted) + " deleted";
    return line;
}

std::string exampleLine(const CheckExample& example) {
    std::string line = "    ";
    if (example.record != 0)
        line += "record " + std::to_string(example.record);
    // The comma depends on the record, so a column alone starts right after the indent.
    if (!example.column.empty())
        line += (example.record != 0 ? ", " : "") + std::string("column ") + example.column;
    if (!example.bytes.empty())
        line += " [" + example.bytes + "]";
    // More than the four spaces of indent means a place was written, so a colon parts it from the
    // fault, as in "record 7: ...".
    if (line.size() > 4)
        line += ": ";
    return line + example.fault + "\n";
}

}  // namespace

std::string checkText(const CheckResult& result) {
    std::string text;
    if (result.sound()) {
        text = "sound: " + recordsLine(result) + "\n";
    } else {
        // Sums the counts, not the listed examples, so the total can exceed the lines shown.
        std::uint64_t total = 0;
        for (const CheckProblem& problem : result.problems) total += problem.count;
        text = counted(total, "problem", "problems") + ": " + recordsLine(result) + "\n";
        for (const CheckProblem& problem : result.problems) {
            text += "  " + problem.code + " (" + std::to_string(problem.count) + ")\n";
            for (const CheckExample& example : problem.examples) text += exampleLine(example);
        }
    }
    // Notes are printed for a sound table too and stay out of the total.
    for (const CheckProblem& note : result.notes) {
        text += "  note: " + note.code + " (" + std::to_string(note.count) + ")\n";
        for (const CheckExample& example : note.examples) text += exampleLine(example);
    }
    return text;
}
