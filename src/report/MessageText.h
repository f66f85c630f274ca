// How an error message is finished before it is shown to the user.
#pragma once

#include <string>

// Appends a full stop when the message's last byte sorts after '.', so "not found" gets one and
// "done." or "(see above)" do not.
inline std::string withFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}
