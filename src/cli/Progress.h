// A line on standard error that says how far a folder walk has come, shown only when standard
// error is a terminal and taken away before anything else is written.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class Progress {
public:
    // Off unless enabled and standard error is a terminal; bytes turns on the line for
    // tables read whole (--check), rows the one for tables exported (--export).
    explicit Progress(bool enabled, bool bytes = false, bool rows = false);

    // Redraws at most a few times a second, however often it is called.
    void update(std::size_t tablesSeen, const std::string& folder);
    // How much of a long table has been read; shown only for tables of LongTable bytes or more.
    void updateBytes(std::uint64_t done, std::uint64_t total, const std::string& table);
    // How far the export of a table has come: done of total, in any unit.
    void updateRows(std::uint64_t done, std::uint64_t total, const std::string& table);
    void clear();

    // Whether standard output is a terminal, where a line drawn would break into the output.
    static bool standardOutputIsTerminal();

private:
    // The line: count as it is, then the end of path that fits the terminal.
    void draw(const std::string& count, const std::string& path);
    // Tables shorter than this are read too fast for a line worth drawing.
    static constexpr std::uint64_t LongTable = std::uint64_t{64} * 1024 * 1024;
    bool m_enabled;
    bool m_walk;
    bool m_bytes;
    bool m_rows;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_next{};
};
