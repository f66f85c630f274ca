// One run of the companion: every table named or found, written in the chosen form, each
// failure on standard error, and the exit status they add up to.
#pragma once

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FolderWalk.h"
#include "Options.h"
#include "PasswordSource.h"
#include "Progress.h"
#include "RunSummary.h"
#include "RunTables.h"
#include "SharedWork.h"
#include "SqlScript.h"
#include "StandardStreams.h"
#include "xbase/ContainerCache.h"

class ReportRun final : private FolderVisitor {
public:
    ReportRun(const Options& options, PasswordSource passwords, StandardStreams& streams);
    ~ReportRun() override;
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // Throws OutputFailed when standard output cannot take a table's output; the run stops.
    void run();
    // With --check, a table with a problem counts as failed.
    bool anyFailed() const { return m_summary.anyFailed() || m_unsound != 0; }

private:
    // A table waiting its turn. path: absolute, as the walk hands it over (making it so again
    // would cost more than the rest of a small table's report).
    struct PendingTable {
        std::string path;
        const TableFolder* folder;
    };
    // What reporting a table came to, kept until it is written in the order of the tables.
    struct TableResult {
        std::string output;
        std::optional<std::string> fault;  // the table failed
        std::exception_ptr error;          // ends the run (no memory left, say) when its turn comes
        bool passwordAsked = false;
        bool encrypted = false;  // by its header or the password asked for, read or not
        bool unsound = false;  // --check found a problem
        CountedTable counted;
        std::optional<TableFacts> facts;  // SQL: named and written in the order of the tables
    };

    void enterFolder(const std::string& path) override;
    void table(const std::string& path, const TableFolder* folder) override;
    void leaveFolder() override;
    void folderFailed(const std::string& path, const std::string& message) override;

    // Reports the tables waiting and writes what they came to, in their order.
    void reportPending();
    std::size_t reportRound(std::size_t first);
    // Starts the second thread that shares batches, at the first call where that pays; returns
    // whether it runs.
    bool startSecondThread();
    // The folder of a table named on the command line, listed once per run.
    const TableFolder* namedTableFolder(const std::string& path);
    // Safe to run on two threads at once: it reads the run's settings, and asks for passwords
    // and takes the progress line away one table at a time.
    TableResult reportTable(const PendingTable& pending);
    void writeResult(const std::string& path, const TableResult& result);
    // For SQLite's foreign keys onto later tables: what the round read of the table at path.
    bool readThisRound(const std::string& path, const TableFacts*& facts) const;
    void writeFailure(const std::string& path, const std::string& fault);

    const Options& m_options;
    PasswordSource m_passwords;
    StandardStreams& m_streams;
    Progress m_progress;
    RunSummary m_summary;
    std::size_t m_unsound = 0;
    std::string m_folder;
    std::vector<PendingTable> m_pending;
    // The folders of the tables named so far, by path, and the names they hold in all.
    std::map<std::string, TableFolder> m_namedFolders;
    std::size_t m_namedFolderNames = 0;
    ContainerCache m_containers;  // the tables of one container read it once
    std::mutex m_promptMutex;  // one password prompt at a time
    // Looked for at the first batch of several tables: there when there are two cores, a thread
    // to be had, and no password to ask at the terminal, where prompts and reports must come
    // in the order of the tables.
    bool m_sharingDecided = false;
    std::unique_ptr<SharedWork> m_work;
    std::optional<SqlScript> m_script;  // the SQL form's run-wide names and foreign keys
    std::optional<RunTables> m_runTables;  // SQLite's: the parents its foreign keys may name
    // The round being written: its tables from m_pending[m_roundFirst] on and what they came to;
    // and the folder of the table being written.
    const std::vector<TableResult>* m_roundResults = nullptr;
    std::size_t m_roundFirst = 0;
    const TableFolder* m_writingFolder = nullptr;
};
