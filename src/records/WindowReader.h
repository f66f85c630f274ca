// Reads a table front to back in large windows, so that a check costs one read per MiB, not
// one per record; reports progress and looks for a cancel at each read.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "CheckSource.h"
#include "TableCheck.h"

// Large enough that reading costs little beside the checks, small enough to stay in cache.
inline constexpr std::size_t WindowBytes = std::size_t{1} << 20;

class WindowReader {
public:
    WindowReader(CheckSource& source, const CheckControl& control)
        : m_source(source), m_control(control) {}

    // The bytes [offset, offset + count), count at most WindowBytes; fewer where the source
    // ends. Valid until the next call. Throws CheckCancelled once cancel is set.
    std::span<const std::uint8_t> bytes(std::uint64_t offset, std::size_t count) {
        if (offset < m_start || offset - m_start + count > m_filled) {
            if (m_control.cancel != nullptr && m_control.cancel->load(std::memory_order_relaxed))
                throw CheckCancelled();
            m_window.resize(WindowBytes);
            m_start = offset;
            m_filled = m_source.read(offset, m_window);
            if (m_control.progress)
                m_control.progress(offset + m_filled, m_source.size());
        }
        const std::uint64_t at = offset - m_start;
        if (at >= m_filled)
            return {};
        return std::span<const std::uint8_t>(m_window).subspan(at, std::min(count, m_filled - at));
    }

private:
    CheckSource& m_source;
    const CheckControl& m_control;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_start = 0;
    std::size_t m_filled = 0;
};
