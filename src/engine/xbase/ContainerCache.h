// The database containers a run has parsed, so that the many tables of one container read it
// once. Owned by the run; safe to share between the threads that read its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>

#include "TableFile.h"

class ParsedContainer;

// The container file and its memo as they were opened: another identity is another container.
// The code page names are decoded with is not part of it: decoding is left to each table.
struct ContainerKey {
    FileIdentity container;
    FileIdentity memo;
    auto operator<=>(const ContainerKey&) const = default;
};

class ContainerCache {
public:
    // A few containers: a tree of many is read again, but never holds more than these.
    static constexpr std::size_t Capacity = 4;

    using Parsed = std::shared_ptr<const ParsedContainer>;
    using Parse = std::function<Parsed()>;

    // The container kept under key, else what parse makes of it, kept (the least recently used
    // one let go). parse runs outside the lock, once for tables that ask at the same time: they
    // wait for it. What it throws reaches each of them, and nothing is kept.
    Parsed obtain(const ContainerKey& key, const Parse& parse);

    // How many times parse was called.
    std::size_t parses() const;

    // How many times a table took what another one parsed or was still parsing: lets a test
    // know that a table is waiting for a parse, without guessing how long that takes.
    std::size_t shares() const;

private:
    struct Entry {
        ContainerKey key;
        std::shared_future<Parsed> parsed;
        std::uint64_t serial;  // tells a failed parse's own entry from a later one of its key
    };

    mutable std::mutex m_mutex;
    std::list<Entry> m_kept;  // the latest used first
    std::size_t m_parses = 0;
    std::size_t m_shares = 0;
};
