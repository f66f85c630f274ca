#include "ReportRun.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "EngineError.h"
#include "MessageText.h"
#include "PathParts.h"
#include "RunOperands.h"
#include "Table.h"
#include "TableOutput.h"

namespace {

// Tables reported together before their output is written: enough to keep both threads busy.
constexpr std::size_t BatchSize = 64;
// Fewer tables than this are not worth waking the second thread for, or starting it.
constexpr std::size_t SharedBatch = 4;
// A batch is written early once this much of its output waits: crafted headers can make one
// table's output megabytes long.
constexpr std::size_t WaitingBytes = std::size_t{2} * 1024 * 1024;
// The folders of named tables are kept listed for the run up to this many names in all (some
// tens of megabytes), then listed afresh: tables named from many large folders stay bounded.
constexpr std::size_t MaxNamedFolderNames = std::size_t{1} << 20;

}  // namespace

ReportRun::ReportRun(const Options& options, PasswordSource passwords, StandardStreams& streams)
    : m_options(options),
      m_passwords(std::move(passwords)),
      m_streams(streams),
      m_progress(options.recursive, options.check) {
    m_streams.setProgress(&m_progress);
    if (options.form == OutputForm::Sql)
        m_script.emplace(options.dialect);
}

// The streams outlive the run: a failed write is reported after it ends.
ReportRun::~ReportRun() {
    m_streams.setProgress(nullptr);
}

void ReportRun::run() {
    if (m_script && m_options.dialect == SqlDialect::Sqlite)
        m_runTables.emplace(m_options).serveLaterTables(
            *m_script, {&m_containers, [this] { return m_writingFolder; },
                        [this](const std::string& path, const TableFacts*& facts) {
                            return readThisRound(path, facts);
                        }});
    visitOperands(m_options, *this);
    reportPending();
    if (m_script)
        m_streams.writeOutput(m_script->end());
    m_progress.clear();
    if (m_options.summary)
        m_streams.writeError(m_summary.text() +
                             (m_options.check ? "With problems: " + std::to_string(m_unsound) + "\n"
                                              : std::string()));
}

void ReportRun::enterFolder(const std::string& path) {
    m_folder = path;
    m_progress.update(m_summary.tablesSeen() + m_pending.size(), m_folder);
}

// Each named table's folder would otherwise be read once per table to find the files beside it:
// a shell's folder/*.dbf made that quadratic.
const TableFolder* ReportRun::namedTableFolder(const std::string& path) {
    if (path.empty())
        return nullptr;
    const std::string folder = folderOf(path);
    if (const auto known = m_namedFolders.find(folder); known != m_namedFolders.end())
        return &known->second;
    if (m_namedFolderNames > MaxNamedFolderNames) {
        reportPending();  // the tables waiting use the listings let go here
        m_namedFolders.clear();
        m_namedFolderNames = 0;
    }
    TableFolder& listed = m_namedFolders[folder];
    listed.names = listFolder(folder);
    m_namedFolderNames += listed.names.size();
    return &listed;
}

void ReportRun::table(const std::string& path, const TableFolder* folder) {
    if (folder == nullptr)
        folder = namedTableFolder(path);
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
    for (std::size_t first = 0; first < m_pending.size();) first = reportRound(first);
    m_pending.clear();
}

// Reports waiting tables from first on and writes them; returns where it stopped. On two
// threads, where that pays, until all are done, WaitingBytes of output wait or a table ends the
// run; on one, a single table, written as soon as it is done as ever. Tables are handed out in
// order and none once the round is full, so the tables done are always the first ones.
std::size_t ReportRun::reportRound(std::size_t first) {
    const bool shared = m_pending.size() - first >= SharedBatch && startSecondThread();
    std::vector<TableResult> results(shared ? m_pending.size() - first : 1);
    std::mutex handing;
    std::size_t next = first;
    std::size_t waitingBytes = 0;
    bool full = false;
    const auto nextTable = [&]() -> std::optional<std::size_t> {
        const std::scoped_lock lock(handing);
        if (full || next == m_pending.size())
            return std::nullopt;
        return next++;
    };
    const auto reportShare = [&] {
        while (const auto i = nextTable()) {
            TableResult& result = results[*i - first];
            result = reportTable(m_pending[*i]);
            const std::scoped_lock lock(handing);
            waitingBytes += result.output.size();
            full = !shared || result.error || waitingBytes > WaitingBytes || full;
        }
    };
    if (shared)
        m_work->run(reportShare);
    else
        reportShare();

    m_roundResults = &results;
    m_roundFirst = first;
    for (std::size_t i = first; i < next; ++i) {
        m_writingFolder = m_pending[i].folder;
        writeResult(m_pending[i].path, results[i - first]);
    }
    m_roundResults = nullptr;
    m_writingFolder = nullptr;
    return next;
}

bool ReportRun::readThisRound(const std::string& path, const TableFacts*& facts) const {
    if (m_roundResults == nullptr)
        return false;
    for (std::size_t i = 0; i < m_roundResults->size(); ++i) {
        const TableResult& result = (*m_roundResults)[i];
        if (m_roundFirst + i >= m_pending.size() || m_pending[m_roundFirst + i].path != path)
            continue;
        if (!result.facts && !result.fault && !result.error)
            return false;  // not reported this round
        facts = result.facts ? &*result.facts : nullptr;
        return true;
    }
    return false;
}

bool ReportRun::startSecondThread() {
    if (!m_sharingDecided) {
        m_sharingDecided = true;
        const bool prompts = !m_options.noPassword && m_passwords.asksOnTerminal();
        // A check reads whole tables and draws their progress: one thread, in table order.
        if (std::thread::hardware_concurrency() > 1 && !prompts && !m_options.check) {
            try {
                m_work = std::make_unique<SharedWork>();
            } catch (const std::system_error&) {
                // No thread to be had (a limit on processes, say): one will do.
            }
        }
    }
    return m_work != nullptr;
}

ReportRun::TableResult ReportRun::reportTable(const PendingTable& pending) {
    TableResult result;
    if (pending.path.empty()) {
        result.fault = "No table is named: the name is empty";
        return result;
    }
    TTable table;
    // The password the table took, for a check that deciphers its blocks; kept no longer.
    CheckControl control;
    // The prompt may share the terminal with the progress line: take that away first.
    table.setPasswordPrompt([this, &result, &control, prompt = m_passwords.prompt()](
                                const std::string& tablePath, bool retry) {
        const std::scoped_lock lock(m_promptMutex);
        result.passwordAsked = true;
        m_progress.clear();
        control.password = prompt(tablePath, retry);
        return control.password;
    });
    table.setPasswordChecked(!m_options.noPassword);
    table.setEncoding(m_options.encoding);
    table.setFolder(pending.folder);
    table.setContainerCache(&m_containers);
    control.folder = pending.folder;
    try {
        table.setTableName(pending.path);
        if (m_options.check) {
            control.progress = [this, &pending](std::uint64_t done, std::uint64_t total) {
                m_progress.updateBytes(done, total, pending.path);
            };
            bool sound = false;
            result.output = checkOutput(pending.path, table, m_options, control, sound);
            result.unsound = !sound;
            m_progress.clear();
        } else {
            result.output = tableOutput(pending.path, table, m_options);
        }
    } catch (const EngineError& error) {
        result.fault = error.fault();
        // A check refused for want of a password counts the table as encrypted, as the
        // password asked for does.
        result.encrypted = result.passwordAsked || table.Facts().encrypted;
        return result;
    } catch (...) {
        result.error = std::current_exception();
        return result;
    }
    result.counted = CountedTable::of(table.Facts(), result.passwordAsked);
    if (m_script)
        result.facts = table.Facts();
    return result;
}

void ReportRun::writeResult(const std::string& path, const TableResult& result) {
    if (result.error)
        std::rethrow_exception(result.error);
    if (result.fault) {
        m_summary.failed(result.encrypted);
        writeFailure(path, *result.fault);
        return;
    }
    m_streams.writeOutput(result.facts ? m_script->table(*result.facts) + "\n" : result.output);
    m_summary.reported(result.counted);
    if (result.unsound)
        ++m_unsound;
}

void ReportRun::writeFailure(const std::string& path, const std::string& fault) {
    m_streams.writeMessage(fault, path);
    // The JSON object names the table in "path"; "error" is the fault alone.
    if (const std::string output = failureOutput(path, withFullStop(fault), m_options);
        !output.empty())
        m_streams.writeOutput(output);
}
