/*
 * Lists a run's tables by place and finds, for a child table, a parent written later. The
 * constructor walks the operands to fill the lists, which are only read from then on.
 * serveLaterTables gives the script a callback: after picks the parent's path, then readAhead
 * fetches its facts. The callback holds this object's address, so the object must not move.
 */
#include "RunTables.h"

#include <algorithm>

#include "EngineError.h"
#include "PathParts.h"
#include "RunOperands.h"
#include "Table.h"

RunTables::RunTables(const Options& options) : m_options(options) {
    visitOperands(options, *this);
}

void RunTables::enterFolder(const std::string& path) {
    // Folders entered inside another only deepen the count, so the root stays the outermost one
    // until leaveFolder brings the count back to 0.
    if (m_walkDepth++ == 0)
        m_walkRoot = path;
}

void RunTables::table(const std::string& path, const TableFolder*) {
    // A table named twice is written twice: its first place counts.
    const std::size_t place = m_paths.size();
    m_paths.push_back(path);
    m_walkRoots.push_back(m_walkDepth > 0 ? m_walkRoot : std::string());
    if (!m_order.emplace(path, place).second)
        return;
    // Places only grow, so each list is in ascending order, as the binary search in after
    // requires.
    m_byKey[{folderOf(path), SqlScript::tableKeyOf(path)}].push_back(place);
}

std::optional<std::string> RunTables::after(const std::string& childPath, const std::string& folder,
                                            const std::string& key) const {
    const auto child = m_order.find(childPath);
    const auto named = m_byKey.find({folder, key});
    if (child == m_order.end() || named == m_byKey.end())
        return std::nullopt;
    const std::vector<std::size_t>& places = named->second;
    // Strictly later than the child: with places 2 and 7, a child at 2 gets 7 and a child at 7
    // gets none. A table is thus never its own later parent.
    const auto later = std::upper_bound(places.begin(), places.end(), child->second);
    if (later == places.end())
        return std::nullopt;
    return m_paths[*later];
}

std::optional<TableFacts> RunTables::readAhead(const std::string& path, const Help& help) const {
    // True with null facts means the run saw this table fail: none, without a second try.
    if (const TableFacts* facts = nullptr; help.alreadyRead && help.alreadyRead(path, facts))
        return facts ? std::optional<TableFacts>(*facts) : std::nullopt;
    TTable table;
    table.setPasswordPrompt([](const std::string&, bool) { return std::optional<std::string>(); });
    table.setEncoding(m_options.encoding);
    table.setContainerCache(help.containers);
    table.setFolder(help.writingFolder ? help.writingFolder() : nullptr);
    try {
        table.setTableName(path);
        table.setActive(true);
        table.setActive(false);
    } catch (const EngineError&) {
        // Only an EngineError becomes none; other exceptions leave this method.
        return std::nullopt;
    }
    if (table.Facts().encrypted)
        return std::nullopt;
    return table.Facts();
}

void RunTables::serveLaterTables(SqlScript& script, Help help) const {
    script.setLaterTables([this, help = std::move(help)](const std::string& child,
                                                         const std::string& folder,
                                                         const std::string& key) {
        const auto parent = after(child, folder, key);
        return parent ? readAhead(*parent, help) : std::nullopt;
    });
}
