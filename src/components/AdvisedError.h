// A failure that comes with advice on what to do about it.
#pragma once

#include <stdexcept>
#include <string>

// what() is the message alone; the error box shows the advice on a line of its own below it.
class AdvisedError : public std::runtime_error {
public:
    AdvisedError(const std::string& message, std::string advice)
        : std::runtime_error(message), m_advice(std::move(advice)) {}

    const std::string& advice() const { return m_advice; }

private:
    std::string m_advice;
};
