// Walks folder trees and hands over every table in them, in an order that does not change
// from run to run.
#pragma once

#include <string>

#include "TableFile.h"

class FolderVisitor {
public:
    virtual ~FolderVisitor() = default;
    virtual void enterFolder(const std::string& path) = 0;
    // folder: the table's folder, listed and held open, when the walk has opened it; valid
    // until the walk leaves that folder.
    virtual void table(const std::string& path, const TableFolder* folder) = 0;
    // The walk is done with the folder last entered that it could read, subfolders included.
    virtual void leaveFolder() = 0;
    // A folder that cannot be read, or a symbolic link that leads back to a folder above it;
    // the walk goes on after it. message is plain words without the path.
    virtual void folderFailed(const std::string& path, const std::string& message) = 0;
};

// Visits the tables under root as the file list shows them (TableFileMask, no hidden files;
// hidden folders are not entered either), each folder's entries in byte order of their names, a
// subfolder walked where its name falls. root itself may be a symbolic link; links to folders
// below it are followed only with follow, and then never into a loop. A root that is not a
// folder is handed over as a table.
void walkFolder(const std::string& root, bool follow, FolderVisitor& visitor);
