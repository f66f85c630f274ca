#include "FactsText.h"

std::string factsText(const TableFacts&) {
    return {};
}
