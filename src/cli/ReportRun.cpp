#include "ReportRun.h"

#include <filesystem>

#include "EngineError.h"
#include "MessageText.h"
#include "Table.h"
#include "TableOutput.h"

namespace {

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
      m_progress(options.recursive) {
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
            reportTable(absolutePath(operand));
    }
    m_progress.clear();
    if (m_options.summary)
        m_streams.writeError(m_summary.text());
}

void ReportRun::enterFolder(const std::string& path) {
    m_folder = path;
    m_progress.update(m_summary.tablesSeen(), m_folder);
}

void ReportRun::table(const std::string& path, const FolderListing* folder) {
    m_progress.update(m_summary.tablesSeen(), m_folder);
    reportTable(path, folder);
}

void ReportRun::folderFailed(const std::string& path, const std::string& message) {
    m_summary.folderFailed();
    writeFailure(path, message);
}

void ReportRun::reportTable(const std::string& path, const FolderListing* folder) {
    if (path.empty()) {
        m_summary.failed(false);
        writeFailure(path, "no table given: the name is empty");
        return;
    }
    bool encrypted = false;
    TTable table;
    // The prompt may share the terminal with the progress line: take that away first.
    table.setPasswordPrompt([this, &encrypted, prompt = m_passwords.prompt()](
                                const std::string& tablePath, bool retry) {
        encrypted = true;
        m_progress.clear();
        return prompt(tablePath, retry);
    });
    table.setEncoding(m_options.encoding);
    table.setFolderListing(folder);
    std::string output;
    try {
        table.setTableName(path);
        output = tableOutput(path, table, m_options);
    } catch (const EngineError& error) {
        m_summary.failed(encrypted);
        writeFailure(path, error.fault());
        return;
    }
    m_streams.writeOutput(output);
    m_summary.reported(table.Facts(), encrypted);
}

void ReportRun::writeFailure(const std::string& path, const std::string& fault) {
    m_streams.writeMessage(fault, path);
    // The JSON object names the table in "path"; "error" is the fault alone.
    if (const std::string output = failureOutput(path, withFullStop(fault), m_options);
        !output.empty())
        m_streams.writeOutput(output);
}
