/*
 * Adds up what became of a run's tables and folders and words the counts as lines of text.
 */
#include "RunSummary.h"

void RunSummary::reported(const CountedTable& table) {
    ++m_reported;
    if (table.withWarnings)
        ++m_withWarnings;
    if (table.encrypted)
        ++m_encrypted;
    ++m_byVersion[table.version];
}

// A failed table gets no entry in m_byVersion: with 3 reported and 1 failed, 4 tables are found
// but the version counts add up to 3. Encrypted counts tables of both kinds.
void RunSummary::failed(bool encrypted) {
    ++m_failed;
    if (encrypted)
        ++m_encrypted;
}

std::string RunSummary::text() const {
    const auto line = [](std::string_view what, std::size_t count) {
        return std::string(what) + ": " + std::to_string(count) + "\n";
    };
    std::string text = line("Tables found", tablesSeen()) + line("Reported", m_reported) +
                       line("Failed", m_failed) + line("With warnings", m_withWarnings) +
                       line("Encrypted", m_encrypted) + line("Folders not read", m_foldersFailed);
    if (!m_byVersion.empty())
        text += "Reported by format and version:\n";
    for (const auto& [version, count] : m_byVersion) text += line("  " + version, count);
    return text;
}
