// Reads a table in windows that grow to 1 MiB while reading runs front to back, so that a
// check costs one read per MiB, not one per record; reports progress and looks for a cancel
// at each read. Whole runs of records go through a ChunkReader instead.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "CheckSource.h"
#include "TableCheck.h"

// Large enough that reading costs little beside the checks, small enough to stay in cache.
inline constexpr std::size_t WindowBytes = std::size_t{1} << 20;

class WindowReader {
public:
    // leastRead: the fewest bytes a read takes where the source has them, so that a reader that
    // jumps forward by small steps (memos, one after another) still costs one read for many.
    WindowReader(CheckSource& source, const CheckControl& control, std::size_t leastRead = 0)
        : m_source(source), m_control(control), m_leastRead(leastRead) {}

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
            wanted = std::max<std::uint64_t>(wanted, m_leastRead);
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
    std::size_t m_leastRead;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_start = 0;
    std::size_t m_filled = 0;
};

// Bytes that may be loaded past the end of a chunk: a 16-byte load at any value in it stays
// inside the buffer (what lies there is stale, and masked off by whoever loads it).
inline constexpr std::size_t ChunkSlack = 16;

// Reads a run of bytes front to back in chunks of one size, the next chunk read on a thread of
// its own while the caller checks this one, so that reading and checking overlap. One thread
// for the whole run: starting one per chunk cost more than a tenth of a check.
class ChunkReader {
public:
    // From offset on, chunkBytes at a time, up to end.
    ChunkReader(CheckSource& source, const CheckControl& control, std::uint64_t offset,
                std::uint64_t end, std::size_t chunkBytes)
        : m_source(source),
          m_control(control),
          m_next(offset),
          m_end(end),
          m_chunk(chunkBytes),
          m_current(std::min<std::uint64_t>(chunkBytes, end - std::min(offset, end)) + ChunkSlack),
          m_spare(m_current.size()) {}
    ~ChunkReader() {
        if (m_thread.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_wake.notify_all();
            m_thread.join();
        }
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk (shorter at the end, or where the source ends early); empty when done.
    // Valid until the next call, with ChunkSlack bytes after it that may be loaded. Throws
    // what a read throws, and CheckCancelled.
    std::span<const std::uint8_t> next() {
        if (m_control.cancel != nullptr && m_control.cancel->load(std::memory_order_relaxed))
            throw CheckCancelled();
        std::size_t got = 0;
        if (m_pending) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_asked; });
            m_pending = false;
            if (m_failure)
                std::rethrow_exception(std::exchange(m_failure, nullptr));
            got = m_got;
            std::swap(m_current, m_spare);
        } else {
            got = readInto(m_current, m_next);
        }
        m_next += got;
        if (m_control.progress)
            m_control.progress(m_next, m_source.size());
        if (got == m_chunk && m_next < m_end)
            askAhead();
        return std::span<const std::uint8_t>(m_current).first(got);
    }

private:
    std::size_t readInto(std::vector<std::uint8_t>& buffer, std::uint64_t offset) {
        const std::size_t wanted = std::min<std::uint64_t>(m_chunk, m_end - offset);
        return m_source.read(offset, std::span(buffer).first(wanted));
    }

    void askAhead() {
        {
            const std::lock_guard lock(m_mutex);
            m_askedAt = m_next;
            m_asked = true;
        }
        m_pending = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { readAhead(); });
        else
            m_wake.notify_all();
    }

    // The reading thread: reads into the spare buffer each time it is asked, until stopped.
    void readAhead() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_asked || m_stop; });
            if (m_stop)
                return;
            lock.unlock();
            std::size_t got = 0;
            std::exception_ptr failure;
            try {
                got = readInto(m_spare, m_askedAt);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            m_got = got;
            m_failure = failure;
            m_asked = false;
            m_wake.notify_all();
        }
    }

    CheckSource& m_source;
    const CheckControl& m_control;
    std::uint64_t m_next;
    std::uint64_t m_end;
    std::size_t m_chunk;
    std::vector<std::uint8_t> m_current;
    std::vector<std::uint8_t> m_spare;
    bool m_pending = false;  // a read ahead was asked for and not yet taken

    // Shared with the reading thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::uint64_t m_askedAt = 0;
    bool m_asked = false;  // set by next(), cleared by the reading thread when the read is done
    bool m_stop = false;
    std::size_t m_got = 0;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
