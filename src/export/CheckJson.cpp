/*
 * Builds compact JSON by appending to one string, each helper closing the brackets it opens.
 * checkJson writes the totals and leaves the array to problemsJson, which also works alone.
 * withCheckJson splices the finished object into an existing line. Keys and text values pass
 * through appendJsonString; numbers go in directly.
 */
#include "CheckJson.h"

#include "JsonString.h"

namespace {

void appendKey(std::string& out, std::string_view key) {
    appendJsonString(out, key);
    out += ':';
}

// Each optional member brings its own trailing comma, which is valid only because fault is written
// unconditionally and last.
void appendExample(std::string& out, const CheckExample& example) {
    out += '{';
    // A record number of 0 leaves the key out.
    if (example.record != 0) {
        appendKey(out, "record");
        out += std::to_string(example.record) + ',';
    }
    if (!example.column.empty()) {
        appendKey(out, "column");
        appendJsonString(out, example.column);
        out += ',';
    }
    if (!example.bytes.empty()) {
        appendKey(out, "bytes");
        appendJsonString(out, example.bytes);
        out += ',';
    }
    appendKey(out, "fault");
    appendJsonString(out, example.fault);
    out += '}';
}

void appendProblem(std::string& out, const CheckProblem& problem) {
    out += '{';
    appendKey(out, "code");
    appendJsonString(out, problem.code);
    out += ',';
    appendKey(out, "count");
    out += std::to_string(problem.count) + ',';
    appendKey(out, "examples");
    out += '[';
    for (std::size_t i = 0; i < problem.examples.size(); ++i) {
        if (i != 0)
            out += ',';
        appendExample(out, problem.examples[i]);
    }
    out += "]}";
}

}  // namespace

std::string checkJson(const CheckResult& result) {
    std::string out = "{";
    appendKey(out, "sound");
    out += result.sound() ? "true," : "false,";
    appendKey(out, "recordsRead");
    out += std::to_string(result.recordsRead) + ',';
    appendKey(out, "recordsStated");
    out += std::to_string(result.recordsStated) + ',';
    appendKey(out, "deleted");
    out += std::to_string(result.deleted) + ',';
    appendKey(out, "problems");
    return out + problemsJson(result.problems) + "}";
}

std::string problemsJson(const std::vector<CheckProblem>& problems) {
    std::string out = "[";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (i != 0)
            out += ',';
        appendProblem(out, problems[i]);
    }
    return out + "]";
}

std::string withCheckJson(std::string factsLine, const CheckResult& result) {
    // A line not ending in a brace, such as one with a line break after it, comes back unchanged,
    // without the check.
    if (factsLine.empty() || factsLine.back() != '}')
        return factsLine;
    factsLine.pop_back();
    // {"a":1} is cut to {"a":1 and needs a comma; {} is cut to { and takes none.
    if (factsLine.back() != '{')
        factsLine += ',';
    return factsLine + "\"check\":" + checkJson(result) + "}";
}
