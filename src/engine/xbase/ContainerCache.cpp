#include "xbase/ContainerCache.h"

#include <algorithm>

std::shared_ptr<const ParsedContainer> ContainerCache::obtain(const ContainerKey& key,
                                                              const Parse& parse) {
    const auto kept = [&] {
        return std::ranges::find(m_kept, key, &decltype(m_kept)::value_type::first);
    };
    {
        const std::scoped_lock lock(m_mutex);
        if (const auto found = kept(); found != m_kept.end()) {
            m_kept.splice(m_kept.begin(), m_kept, found);
            return found->second;
        }
        ++m_parses;
    }
    // Another thread may parse the same container meanwhile; the first one kept stays.
    auto parsed = parse();
    const std::scoped_lock lock(m_mutex);
    if (const auto found = kept(); found != m_kept.end())
        return found->second;
    m_kept.emplace_front(key, parsed);
    if (m_kept.size() > Capacity)
        m_kept.pop_back();
    return parsed;
}

std::size_t ContainerCache::parses() const {
    const std::scoped_lock lock(m_mutex);
    return m_parses;
}
