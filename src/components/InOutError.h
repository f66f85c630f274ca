// The error of a folder or drive that cannot be entered, worded after the system's error code.
#pragma once

#include <stdexcept>

class EInOutError : public std::runtime_error {
public:
    // errorCode is an errno value.
    explicit EInOutError(int errorCode);

    int errorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};
