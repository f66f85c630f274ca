/*
 * Runs one export job from the table's rows to a finished file and the text that reports it.
 * runRowExport attaches the caller's progress and cancel hooks to a copy of the table, lets
 * writeRows fill the output's temporary file in the chosen format, and commits that file only once
 * writing has returned. The result then supplies the counts for the news line and the details of
 * indexes and lost values below it.
 */
#include "RowExport.h"

#include <QCoreApplication>
#include <QLocale>

#include <string_view>

#include "CheckText.h"
#include "FolderListing.h"
#include "OutputFile.h"
#include "ReadableText.h"

namespace {

// A path without a slash is shown whole; "/data/ORDERS.DBF" gives "ORDERS.DBF".
QString fileNameShown(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return readableName(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

QString tr(const char* text) {
    return QCoreApplication::translate("RowExport", text);
}

TableExportResult writeRows(TableExport& exporter, const ExportTable& table, ExportFormat format,
                            OutputFile& file) {
    switch (format) {
        case ExportFormat::PostgreSql: {
            TableExportResult result = exporter.toScript(table, file);
            // The closing part of the script follows the rows, so it is written only if toScript()
            // did not throw.
            file.write(exporter.scriptEnd());
            return result;
        }
        case ExportFormat::Sqlite: {
            // SQLite opens the temporary file by its path rather than writing through the
            // OutputFile, and is closed before the caller commits that file.
            SqliteDatabase database(file.temporaryPath());
            TableExportResult result = exporter.toDatabase(table, database);
            database.close();
            return result;
        }
        case ExportFormat::Csv:
            return exporter.toCsv(table, file);
        case ExportFormat::Parquet:
            return exporter.toParquet(table, file);
    }
    return {};
}

}  // namespace

std::string runRowExport(const RowExportJob& job, const WorkControl& control) {
    // The job is const, so the hooks go into a copy and the job's own table stays as it was.
    ExportTable table = job.table;
    table.read.control.progress = control.progress;
    table.read.control.cancel = control.cancel;
    OutputFile file(job.output.path);
    const TableExportResult result = writeRows(*job.exporter, table, job.output.format, file);
    file.commit();

    // Each entry carries its own count: two problems with counts 3 and 2 are reported as 5 lost
    // values.
    std::uint64_t lost = 0;
    for (const CheckProblem& problem : result.lost) lost += problem.count;
    std::string text =
        rowExportNews(result.rows, lost, job.table.path, job.output.path).toStdString() + "\n";
    for (const std::string& index : result.ordinaryIndexes) {
        text += tr("The rows break a unique index, so it was made an ordinary one: ").toStdString() +
                readableText(index) + "\n";
    }
    if (!result.lost.empty())
        text += checkText({result.rows, result.rows, result.deleted, result.lost, {}});
    return text;
}

QString rowExportNews(std::uint64_t rows, std::uint64_t lost, const std::string& tablePath,
                      const std::string& outputPath) {
    const QLocale locale;
    // One substitution for all: a file name holding "%2" stays as it is.
    QString news = (rows == 1 ? tr("%1 row of %2 written to %3") : tr("%1 rows of %2 written to %3"))
                       .arg(locale.toString(qulonglong(rows)), fileNameShown(tablePath),
                            fileNameShown(outputPath));
    // The singular is for exactly one, so zero rows read "0 rows". This part gets its number
    // before it is appended; calling arg() on the joined text could replace a "%1" in a file name.
    if (lost > 0) {
        news += (lost == 1 ? tr("; %1 value lost, written as null")
                           : tr("; %1 values lost, written as null"))
                    .arg(locale.toString(qulonglong(lost)));
    }
    return news;
}
