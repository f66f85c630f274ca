// The counts --summary prints at the end of a run.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "TableFacts.h"

// What the summary counts of a reported table, kept in place of all its facts until its turn.
struct CountedTable {
    std::string version;
    bool withWarnings = false;
    bool encrypted = false;  // by its header, or a password was asked for

    static CountedTable of(const TableFacts& facts, bool passwordAsked) {
        return {facts.version, !facts.warnings.empty(), passwordAsked || facts.encrypted};
    }
};

class RunSummary {
public:
    void reported(const CountedTable& table);
    void failed(bool encrypted);
    void folderFailed() { ++m_foldersFailed; }

    bool anyFailed() const { return m_failed != 0 || m_foldersFailed != 0; }
    std::size_t tablesSeen() const { return m_reported + m_failed; }

    // Lines of "what: count", then the reported tables by format and version, sorted.
    std::string text() const;

private:
    std::size_t m_reported = 0;
    std::size_t m_failed = 0;
    std::size_t m_withWarnings = 0;
    std::size_t m_encrypted = 0;
    std::size_t m_foldersFailed = 0;
    std::map<std::string, std::size_t> m_byVersion;
};
