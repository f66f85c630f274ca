#include "ReportRun.h"

#include <filesystem>

#include "EngineError.h"
#include "StreamLines.h"
#include "StructureReport.h"
#include "Table.h"

namespace {

std::string absolutePath(const std::string& argument) {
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

void ReportRun::run() {
    for (const std::string& operand : m_options.operands) {
        if (m_options.recursive && !operand.empty())
            walkFolder(absolutePath(operand), m_options.follow, *this);
        else
            reportTable(operand);
    }
    m_progress.clear();
    if (m_options.summary)
        writeSummary();
}

void ReportRun::enterFolder(const std::string& path) {
    m_folder = path;
    m_progress.update(m_found, m_folder);
}

void ReportRun::table(const std::string& path) {
    m_progress.update(m_found, m_folder);
    reportTable(path);
}

void ReportRun::folderFailed(const std::string& path, const std::string& message) {
    ++m_folderFailures;
    m_streams.writeMessage(message + "\n" + path);
}

void ReportRun::reportTable(const std::string& argument) {
    ++m_found;
    if (argument.empty()) {
        ++m_failed;
        m_streams.writeMessage("no table given: the name is empty");
        return;
    }
    TTable table;
    table.setPasswordPrompt(m_passwords.prompt());
    StreamLines lines;
    try {
        const std::string path = absolutePath(argument);
        table.setTableName(path);
        writeStructureReport(path, table, lines);
    } catch (const EngineError& error) {
        ++m_failed;
        m_streams.writeMessage(error.fault(), error.tablePath());
        return;
    }
    m_streams.writeOutput(lines.text());
    ++m_reported;
}

void ReportRun::writeSummary() {
    m_streams.writeError("Tables found: " + std::to_string(m_found) +
                         ", reported: " + std::to_string(m_reported) +
                         ", failed: " + std::to_string(m_failed) + "\n");
}
