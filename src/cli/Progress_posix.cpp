/*
 * Draws one line on standard error and overwrites it in place. Each update method drops the call
 * when its kind of line is off, then words the count; draw limits the rate, cuts the path to the
 * terminal's width and writes. The line stays until clear takes it away, which writes nothing when
 * no line is shown.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "Progress.h"
#include "ReadableText.h"
#include "StandardStreams.h"

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);
// Back to the first column, then erase to the end of the line: a shorter line leaves no rest of a
// longer one.
constexpr std::string_view ClearLine = "\r\x1B[K";
constexpr std::size_t DefaultWidth = 80;

std::size_t terminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DefaultWidth;
}

// The text cut to at most columns characters (one column each: an estimate that errs short
// only for wide characters), keeping its end, where the deepest folder is.
std::string lastColumns(const std::string& text, std::size_t columns) {
    std::size_t characters = 0;
    for (std::size_t at = text.size(); at > 0; --at) {
        if ((static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80)
            continue;
        // With "abcdef" and 4 columns the count reaches 4 at c, which gives its column to the
        // ellipsis: "…def". At the first byte the text just fits and stays whole.
        if (++characters == columns)
            return at == 1 ? text : "\u2026" + text.substr(at);
    }
    return text;
}

}  // namespace

Progress::Progress(bool enabled, bool bytes, bool rows)
    : m_enabled((enabled || bytes || rows) && ::isatty(STDERR_FILENO) == 1),
      m_walk(enabled),
      m_bytes(bytes),
      m_rows(rows) {}

bool Progress::standardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

void Progress::update(std::size_t tablesSeen, const std::string& folder) {
    if (m_walk && m_enabled)
        draw(std::to_string(tablesSeen) + " tables seen, in ", folder);
}

void Progress::updateBytes(std::uint64_t done, std::uint64_t total, const std::string& table) {
    // Past this test total is at least LongTable, so the percentage below cannot divide by zero.
    if (!m_bytes || !m_enabled || total < LongTable)
        return;
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    draw(std::to_string(done / MiB) + " of " + std::to_string(total / MiB) + " MiB (" +
             std::to_string(done * 100 / total) + "%) checked of ",
         table);
}

void Progress::updateRows(std::uint64_t done, std::uint64_t total, const std::string& table) {
    if (!m_rows || !m_enabled || total == 0)
        return;
    // A done beyond total still shows 100%.
    draw(std::to_string(std::min(done, total) * 100 / total) + "% exported of ", table);
}

void Progress::draw(const std::string& count, const std::string& path) {
    if (!m_enabled)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_next)
        return;
    // clear leaves m_next alone, so a line taken away comes back no sooner than RedrawInterval
    // after it was last drawn.
    m_next = now + RedrawInterval;
    const std::size_t width = terminalWidth();
    // Tested before subtracting, as the unsigned difference would wrap in a narrow terminal. At
    // width 80, "12 tables seen, in " takes 19 and leaves 59.
    const std::size_t room = width > count.size() + 2 ? width - count.size() - 2 : 1;
    writeAll(STDERR_FILENO,
             std::string(ClearLine) + count + lastColumns(readableText(path), room));
    m_shown = true;
}

void Progress::clear() {
    if (!m_shown)
        return;
    writeAll(STDERR_FILENO, ClearLine);
    m_shown = false;
}
