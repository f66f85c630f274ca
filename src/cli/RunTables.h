// The tables a run will write, listed by name before it writes any: a SQLite foreign key goes
// inside the child's CREATE TABLE, so it may name a parent that comes later only when the run
// is sure to write that parent; Parquet gives every table its own file name before a clash
// takes one.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FolderWalk.h"
#include "Options.h"
#include "SqlScript.h"
#include "TableFacts.h"
#include "xbase/ContainerCache.h"

class RunTables final : private FolderVisitor {
public:
    // Walks the run's operands as the run will, opening no table.
    explicit RunTables(const Options& options);

    // The table of folder that a reference finds by key (SqlScript::tableKeyOf) and that the
    // run writes after childPath; none when there is no such table.
    std::optional<std::string> after(const std::string& childPath, const std::string& folder,
                                     const std::string& key) const;

    // The tables in run order (a table named twice comes twice), each with the folder walked
    // that found it: the outermost one entered, empty when the table was named by itself.
    std::size_t size() const { return m_paths.size(); }
    const std::string& path(std::size_t place) const { return m_paths[place]; }
    const std::string& walkRoot(std::size_t place) const { return m_walkRoots[place]; }

    // What the run lends the reading ahead.
    struct Help {
        ContainerCache* containers = nullptr;
        // The folder of the table being written, as the walk listed it (a later parent of the
        // table lies in it), or null: else every table read ahead lists its folder again.
        std::function<const TableFolder*()> writingFolder;
        // Whether the run has read the table at path already (the rest of its batch), and then
        // facts: what it read, or null when the table failed. Such a parent is not read again.
        std::function<bool(const std::string& path, const TableFacts*& facts)> alreadyRead;
    };

    // The facts of the table at path as the run reads them, with nothing asked: none when it
    // cannot be read so, or is encrypted (its turn may then fail for want of the password).
    std::optional<TableFacts> readAhead(const std::string& path, const Help& help) const;

    // Lets script write foreign keys onto the tables the run writes later, read ahead so. The
    // run tables and what help holds outlive the script's use of it.
    void serveLaterTables(SqlScript& script, Help help) const;

private:
    void enterFolder(const std::string& path) override;
    void table(const std::string& path, const TableFolder* folder) override;
    void leaveFolder() override { --m_walkDepth; }
    void folderFailed(const std::string&, const std::string&) override {}

    const Options& m_options;
    std::unordered_map<std::string, std::size_t> m_order;  // path -> its place in the run
    // (folder, key) -> the places of the tables found so, in run order.
    std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> m_byKey;
    std::vector<std::string> m_paths;      // by place
    std::vector<std::string> m_walkRoots;  // by place
    std::string m_walkRoot;
    int m_walkDepth = 0;
};
