#include "ReportRun.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include "EngineError.h"
#include "MessageText.h"
#include "Table.h"
#include "TableOutput.h"

namespace {

// Tables reported together before their output is written: enough to keep both threads busy,
// few enough that waiting output stays small even for wide tables.
constexpr std::size_t BatchSize = 64;
// Fewer tables than this are not worth waking the second thread for, or starting it.
constexpr std::size_t SharedBatch = 4;

// An empty name stays empty, and so names no table.
std::string absolutePath(const std::string& argument) {
    if (argument.empty())
        return argument;
    std::error_code error;
    const auto path = std::filesystem::absolute(argument, error);
    return error ? argument : path.string();
}

}  // namespace

ReportRun::ReportRun(const Options& options, PasswordSource passwords, StandardStreams& streams)
    : m_options(options),
      m_passwords(std::move(passwords)),
      m_streams(streams),
      m_progress(options.recursive),
      m_twoCores(std::thread::hardware_concurrency() > 1) {
    m_streams.setProgress(&m_progress);
}

// The streams outlive the run: a failed write is reported after it ends.
ReportRun::~ReportRun() {
    m_streams.setProgress(nullptr);
}

void ReportRun::run() {
    for (const std::string& operand : m_options.operands) {
        if (m_options.recursive && !operand.empty())
            walkFolder(absolutePath(operand), m_options.follow, *this);
        else
            table(absolutePath(operand), nullptr);
    }
    reportPending();
    m_progress.clear();
    if (m_options.summary)
        m_streams.writeError(m_summary.text());
}

void ReportRun::enterFolder(const std::string& path) {
    m_folder = path;
    m_progress.update(m_summary.tablesSeen() + m_pending.size(), m_folder);
}

void ReportRun::table(const std::string& path, const FolderListing* folder) {
    m_progress.update(m_summary.tablesSeen() + m_pending.size(), m_folder);
    m_pending.push_back({path, folder});
    if (m_pending.size() == BatchSize)
        reportPending();
}

// The folder's listing goes away with it: the tables that use it are reported first.
void ReportRun::leaveFolder() {
    reportPending();
}

void ReportRun::folderFailed(const std::string& path, const std::string& message) {
    reportPending();
    m_summary.folderFailed();
    writeFailure(path, message);
}

void ReportRun::reportPending() {
    std::vector<TableResult> results(m_pending.size());
    std::atomic<std::size_t> next = 0;
    const auto reportShare = [&] {
        for (std::size_t i = next++; i < m_pending.size(); i = next++)
            results[i] = reportTable(m_pending[i]);
    };
    const bool share = m_pending.size() >= SharedBatch && m_twoCores;
    if (share && !m_work)
        m_work = std::make_unique<SharedWork>();
    if (share)
        m_work->run(reportShare);
    else
        reportShare();

    for (std::size_t i = 0; i < results.size(); ++i) writeResult(m_pending[i].path, results[i]);
    m_pending.clear();
}

ReportRun::TableResult ReportRun::reportTable(const PendingTable& pending) {
    TableResult result;
    if (pending.path.empty()) {
        result.fault = "no table given: the name is empty";
        return result;
    }
    TTable table;
    // The prompt may share the terminal with the progress line: take that away first.
    table.setPasswordPrompt(
        [this, &result, prompt = m_passwords.prompt()](const std::string& tablePath, bool retry) {
            const std::scoped_lock lock(m_promptMutex);
            result.passwordAsked = true;
            m_progress.clear();
            return prompt(tablePath, retry);
        });
    table.setEncoding(m_options.encoding);
    table.setFolderListing(pending.folder);
    try {
        table.setTableName(pending.path);
        result.output = tableOutput(pending.path, table, m_options);
    } catch (const EngineError& error) {
        result.fault = error.fault();
        return result;
    }
    result.counted = CountedTable::of(table.Facts(), result.passwordAsked);
    return result;
}

void ReportRun::writeResult(const std::string& path, const TableResult& result) {
    if (result.fault) {
        m_summary.failed(result.passwordAsked);
        writeFailure(path, *result.fault);
        return;
    }
    m_streams.writeOutput(result.output);
    m_summary.reported(result.counted);
}

void ReportRun::writeFailure(const std::string& path, const std::string& fault) {
    m_streams.writeMessage(fault, path);
    // The JSON object names the table in "path"; "error" is the fault alone.
    if (const std::string output = failureOutput(path, withFullStop(fault), m_options);
        !output.empty())
        m_streams.writeOutput(output);
}
