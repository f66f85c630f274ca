#include "CheckJson.h"

#include <nlohmann/json.hpp>

std::string checkJson(const CheckResult& result) {
    nlohmann::ordered_json problems = nlohmann::ordered_json::array();
    for (const CheckProblem& problem : result.problems) {
        nlohmann::ordered_json examples = nlohmann::ordered_json::array();
        for (const CheckExample& example : problem.examples) {
            nlohmann::ordered_json shown = nlohmann::ordered_json::object();
            if (example.record != 0)
                shown["record"] = example.record;
            if (!example.column.empty())
                shown["column"] = example.column;
            if (!example.bytes.empty())
                shown["bytes"] = example.bytes;
            shown["fault"] = example.fault;
            examples.push_back(std::move(shown));
        }
        problems.push_back(
            {{"code", problem.code}, {"count", problem.count}, {"examples", std::move(examples)}});
    }
    const nlohmann::ordered_json check = {{"sound", result.sound()},
                                          {"recordsRead", result.recordsRead},
                                          {"recordsStated", result.recordsStated},
                                          {"deleted", result.deleted},
                                          {"problems", std::move(problems)}};
    // Names are UTF-8 already; anything else is shown, never refused.
    return check.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string withCheckJson(std::string factsLine, const CheckResult& result) {
    if (factsLine.empty() || factsLine.back() != '}')
        return factsLine;
    factsLine.pop_back();
    if (factsLine.back() != '{')
        factsLine += ',';
    return factsLine + "\"check\":" + checkJson(result) + "}";
}
