// A line on standard error that says how far a folder walk has come, shown only when standard
// error is a terminal and taken away before anything else is written.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class Progress {
public:
    // Off unless enabled and standard error is a terminal.
    explicit Progress(bool enabled);

    // Redraws at most a few times a second, however often it is called.
    void update(std::size_t tablesSeen, const std::string& folder);
    void clear();

private:
    bool m_enabled;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_next{};
};
