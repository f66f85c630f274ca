// The one error type of the engine: what is wrong and where, then the table it concerns.
#pragma once

#include <stdexcept>
#include <string>

class EngineError : public std::runtime_error {
public:
    // fault: plain words, lower case, naming the place (field number, offset) where it helps.
    explicit EngineError(const std::string& fault, const std::string& tablePath = {});

    const std::string& fault() const { return m_fault; }
    const std::string& tablePath() const { return m_tablePath; }

private:
    std::string m_fault;
    std::string m_tablePath;
};
