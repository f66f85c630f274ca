/*
 * Runs a modal save dialog whose file types come from one table, and turns the answer into a path
 * and a format. Filters are built in the table's order, so a filter's position in the list is also
 * its index in the table. The extension of the accepted name outranks the file type picked.
 */
#include "ExportFileDialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

struct FileType {
    ExportFormat format;
    const char* name;       // for the translation
    const char* extension;  // without the dot
};

// The first entry is the type the dialog opens with.
constexpr std::array<FileType, 4> FileTypes{{
    {ExportFormat::PostgreSql, QT_TRANSLATE_NOOP("ExportFileDialog", "PostgreSQL script"), "sql"},
    {ExportFormat::Sqlite, QT_TRANSLATE_NOOP("ExportFileDialog", "SQLite database"), "sqlite"},
    {ExportFormat::Csv, QT_TRANSLATE_NOOP("ExportFileDialog", "CSV file"), "csv"},
    {ExportFormat::Parquet, QT_TRANSLATE_NOOP("ExportFileDialog", "Parquet file"), "parquet"},
}};

QString filterOf(const FileType& type) {
    return QStringLiteral("%1 (*.%2)")
        .arg(QCoreApplication::translate("ExportFileDialog", type.name),
             QString::fromLatin1(type.extension));
}

}  // namespace

// Only the part after the last dot counts, in either case: "rows.old.CSV" gives Csv even when
// Parquet was chosen, while "rows.txt" gives chosenType.
ExportFormat exportFormatOf(const QString& fileName, ExportFormat chosenType) {
    const QString suffix = QFileInfo(fileName).suffix();
    for (const FileType& type : FileTypes) {
        if (suffix.compare(QLatin1String(type.extension), Qt::CaseInsensitive) == 0)
            return type.format;
    }
    return chosenType;
}

std::optional<ExportChoice> askExportFile(QWidget* parent, const QString& folder,
                                          const QString& baseName) {
    QStringList filters;
    for (const FileType& type : FileTypes) filters << filterOf(type);
    QFileDialog dialog(parent, QFileDialog::tr("Export Rows"), folder);
    dialog.setObjectName(QStringLiteral("ExportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // The export makes the file new or refuses: a question about replacing would mislead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Starts again from baseName on each change of type, rather than swapping the extension of the
    // name in the field.
    auto typeChosen = [&dialog, &filters, &baseName](const QString& filter) {
        // indexOf gives -1 for an unknown filter; raising it to 0 keeps the array access in range.
        const auto index = static_cast<std::size_t>(std::max<qsizetype>(filters.indexOf(filter), 0));
        const QString extension = QString::fromLatin1(FileTypes[index].extension);
        dialog.setDefaultSuffix(extension);
        dialog.selectFile(baseName + QLatin1Char('.') + extension);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, typeChosen);
    // filterSelected reports only later choices, so the first type's suffix and suggested name are
    // set here.
    typeChosen(filters.first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString file = dialog.selectedFiles().first();
    const auto chosen = static_cast<std::size_t>(
        std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0));
    return ExportChoice{QFile::encodeName(file).toStdString(),
                        exportFormatOf(file, FileTypes[chosen].format)};
}
