// One run of the companion: every table named or found, written in the chosen form, each
// failure on standard error, and the exit status they add up to.
#pragma once

#include <string>

#include "FolderWalk.h"
#include "Options.h"
#include "PasswordSource.h"
#include "Progress.h"
#include "RunSummary.h"
#include "StandardStreams.h"

class ReportRun final : private FolderVisitor {
public:
    ReportRun(const Options& options, PasswordSource passwords, StandardStreams& streams);
    ~ReportRun() override;
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // Throws OutputFailed when standard output cannot take a table's output; the run stops.
    void run();
    bool anyFailed() const { return m_summary.anyFailed(); }

private:
    void enterFolder(const std::string& path) override;
    void table(const std::string& path, const FolderListing* folder) override;
    void folderFailed(const std::string& path, const std::string& message) override;

    // path: absolute, as the walk hands it over (making it so again would cost more than the
    // rest of a small table's report).
    void reportTable(const std::string& path, const FolderListing* folder = nullptr);
    void writeFailure(const std::string& path, const std::string& fault);

    const Options& m_options;
    PasswordSource m_passwords;
    StandardStreams& m_streams;
    Progress m_progress;
    RunSummary m_summary;
    std::string m_folder;
};
