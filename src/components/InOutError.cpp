// The error of a folder or drive that cannot be entered, worded after the system's error code.
#include "InOutError.h"

#include <cerrno>
#include <string>

namespace {

std::string messageFor(int errorCode) {
    switch (errorCode) {
        case ENOENT:
            return "File not found";
        case ENAMETOOLONG:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        case EACCES:
        case EPERM:
            return "File access denied";
        default:
            return "I/O error " + std::to_string(errorCode);
    }
}

}  // namespace

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(messageFor(errorCode)), m_errorCode(errorCode) {}
