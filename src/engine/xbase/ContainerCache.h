// The database containers a run has parsed, so that the many tables of one container read it
// once. Owned by the run; safe to share between the threads that read its tables.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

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

    using Parse = std::function<std::shared_ptr<const ParsedContainer>()>;

    // The container kept under key, else what parse makes of it, kept (the least recently used
    // one let go). parse runs outside the lock; what it throws is passed on and nothing kept.
    std::shared_ptr<const ParsedContainer> obtain(const ContainerKey& key, const Parse& parse);

    // How many times parse was called.
    std::size_t parses() const;

private:
    mutable std::mutex m_mutex;
    // The latest used first.
    std::list<std::pair<ContainerKey, std::shared_ptr<const ParsedContainer>>> m_kept;
    std::size_t m_parses = 0;
};
