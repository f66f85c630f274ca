// One run of the companion: every table named or found, reported in the chosen form, each
// failure on standard error, and the exit status they add up to.
#pragma once

#include <string>

#include "FolderWalk.h"
#include "Options.h"
#include "PasswordSource.h"
#include "Progress.h"
#include "StandardStreams.h"

class ReportRun final : private FolderVisitor {
public:
    ReportRun(const Options& options, PasswordSource passwords, StandardStreams& streams);

    // Throws OutputFailed when standard output cannot take a report; the run stops then.
    void run();
    bool anyFailed() const { return m_failed != 0 || m_folderFailures != 0; }

private:
    void enterFolder(const std::string& path) override;
    void table(const std::string& path) override;
    void folderFailed(const std::string& path, const std::string& message) override;

    void reportTable(const std::string& argument);
    void writeSummary();

    const Options& m_options;
    PasswordSource m_passwords;
    StandardStreams& m_streams;
    Progress m_progress;
    std::string m_folder;
    std::size_t m_found = 0;
    std::size_t m_reported = 0;
    std::size_t m_failed = 0;
    std::size_t m_folderFailures = 0;
};
