// The save dialog of "Export Rows...": where one table's rows go, and in which form.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "ExportFormat.h"

class QWidget;

struct ExportChoice {
    std::string path;  // as the file system names it
    ExportFormat format;
};

// The form a file name asks for by its extension, else the one of the file type chosen.
ExportFormat exportFormatOf(const QString& fileName, ExportFormat chosenType);

// Asks for a new file, offering the forms as file types and suggesting baseName with the
// type's extension in folder; nothing when cancelled. It never asks whether to replace a file:
// the export refuses one that exists.
std::optional<ExportChoice> askExportFile(QWidget* parent, const QString& folder,
                                          const QString& baseName);
