#include "EngineError.h"

namespace {
std::string composeMessage(const std::string& fault, const std::string& tablePath) {
    return tablePath.empty() ? fault : fault + "\n" + tablePath;
}
}  // namespace

EngineError::EngineError(const std::string& fault, const std::string& tablePath)
    : std::runtime_error(composeMessage(fault, tablePath)),
      m_fault(fault),
      m_tablePath(tablePath) {}

std::string groupedNumber(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string headerPastEndFault(std::uint64_t headerLength, std::uint64_t fileSize) {
    return "The table's header says it is " + groupedNumber(headerLength) +
           " bytes long, but the file holds only " + groupedNumber(fileSize) + " bytes";
}

std::string headerShorterThanFixedFault(std::uint64_t headerLength, std::uint64_t fixedBytes) {
    return "The table's header says it is " + groupedNumber(headerLength) +
           " bytes long, but its fixed part alone takes " + groupedNumber(fixedBytes) + " bytes";
}
