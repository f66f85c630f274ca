// Reads a table in windows that grow to 1 MiB while reading runs front to back, so that a
// check costs one read per MiB, not one per record; reports progress and looks for a cancel
// at each read.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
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
    // A read that carries on from the last one reads ahead, twice as far as the last read, up
    // to WindowBytes; one that jumps reads only what it asks for. So a run front to back costs
    // few reads, and a chain that runs backwards or leaps about reads each byte about once.
    std::span<const std::uint8_t> bytes(std::uint64_t offset, std::size_t count) {
        if (offset < m_start || offset - m_start + count > m_filled) {
            if (m_control.cancel != nullptr && m_control.cancel->load(std::memory_order_relaxed))
                throw CheckCancelled();
            const bool carriesOn =
                m_filled != 0 && offset >= m_start && offset - m_start <= m_filled;
            std::uint64_t wanted = count;
            if (carriesOn)
                wanted = std::max<std::uint64_t>(
                    count, std::min<std::uint64_t>(WindowBytes, std::uint64_t{2} * m_filled));
            // A small file needs no more room than it has.
            const std::uint64_t rest = offset < m_source.size() ? m_source.size() - offset : 0;
            m_window.resize(std::max<std::uint64_t>(count, std::min(wanted, rest)));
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

// Reads a run of bytes front to back in chunks of one size, the next chunk read on another
// thread while the caller checks this one, so that reading and checking overlap.
class ChunkReader {
public:
    // From offset on, chunkBytes at a time, up to end.
    ChunkReader(CheckSource& source, const CheckControl& control, std::uint64_t offset,
                std::uint64_t end, std::size_t chunkBytes)
        : m_source(source), m_control(control), m_next(offset), m_end(end), m_chunk(chunkBytes) {}
    ~ChunkReader() {
        if (m_ahead.valid())
            m_ahead.wait();
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk (shorter at the end, or where the source ends early); empty when done.
    // Valid until the next call. Throws what a read throws, and CheckCancelled.
    std::span<const std::uint8_t> next() {
        if (m_control.cancel != nullptr && m_control.cancel->load(std::memory_order_relaxed))
            throw CheckCancelled();
        std::size_t got = 0;
        if (m_ahead.valid()) {
            got = m_ahead.get();
            std::swap(m_current, m_spare);
        } else {
            got = readInto(m_current, m_next);
        }
        m_next += got;
        if (m_control.progress)
            m_control.progress(m_next, m_source.size());
        if (got == m_chunk && m_next < m_end)
            m_ahead = std::async(std::launch::async,
                                 [this, at = m_next] { return readInto(m_spare, at); });
        return std::span<const std::uint8_t>(m_current).first(got);
    }

private:
    std::size_t readInto(std::vector<std::uint8_t>& buffer, std::uint64_t offset) {
        const std::size_t wanted = std::min<std::uint64_t>(m_chunk, m_end - offset);
        buffer.resize(wanted);
        return m_source.read(offset, std::span(buffer).first(wanted));
    }

    CheckSource& m_source;
    const CheckControl& m_control;
    std::uint64_t m_next;
    std::uint64_t m_end;
    std::size_t m_chunk;
    std::vector<std::uint8_t> m_current;
    std::vector<std::uint8_t> m_spare;
    std::future<std::size_t> m_ahead;
};
