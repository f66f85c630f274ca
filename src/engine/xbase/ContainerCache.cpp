/*
 * Lets threads share one parse per key through futures. The first caller lists a future under the
 * lock, then parses unlocked and fulfils it; later callers copy that future and block on it
 * outside the lock. A failure travels through the same future.
 */
#include "xbase/ContainerCache.h"

#include <algorithm>
#include <exception>

ContainerCache::Parsed ContainerCache::obtain(const ContainerKey& key, const Parse& parse) {
    std::promise<Parsed> promise;
    std::uint64_t serial = 0;
    std::shared_future<Parsed> parsed;
    {
        const std::scoped_lock lock(m_mutex);
        if (const auto found = std::ranges::find(m_kept, key, &Entry::key); found != m_kept.end()) {
            // Splicing relinks the node, so found stays valid for the next line.
            m_kept.splice(m_kept.begin(), m_kept, found);
            parsed = found->parsed;
            ++m_shares;
        } else {
            serial = ++m_parses;
            parsed = promise.get_future().share();
            m_kept.push_front({key, parsed, serial});
            // An entry dropped mid-parse still serves its waiters, who hold copies of the future.
            if (m_kept.size() > Capacity)
                m_kept.pop_back();
        }
    }
    // Serials start at 1, so 0 means the key was found.
    if (serial == 0)
        return parsed.get();  // what another table parsed, or its fault
    try {
        promise.set_value(parse());
    } catch (...) {
        promise.set_exception(std::current_exception());
        const std::scoped_lock lock(m_mutex);
        std::erase_if(m_kept, [serial](const Entry& entry) { return entry.serial == serial; });
    }
    return parsed.get();
}

std::size_t ContainerCache::parses() const {
    const std::scoped_lock lock(m_mutex);
    return m_parses;
}

std::size_t ContainerCache::shares() const {
    const std::scoped_lock lock(m_mutex);
    return m_shares;
}
