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
