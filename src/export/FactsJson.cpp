#include "FactsJson.h"

std::string factsJson(const std::string&, const TableFacts&) {
    return "{}";
}
std::string errorJson(const std::string&, const std::string&) {
    return "{}";
}
