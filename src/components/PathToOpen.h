// A path handed to the program from outside (its command line, a drop) and what it names.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

class QMimeData;

struct PathToOpen {
    enum class Kind {
        Folder,  // a folder to browse to
        Table,   // a file the file list shows: a visible .db or .dbf file
        Other,   // anything else, missing ones too
    };

    Kind kind = Kind::Other;
    std::string path;  // absolute, as the file system spells it
    QByteArray folder;  // the folder itself, or the one that holds the table
    std::string name;  // the table's name in its folder, as the file system spells it
};

// Relative paths start from the process's current folder; links are followed.
PathToOpen classifyPath(const std::string& path);

// The paths of a drag's local files in their order, as the file system spells them; URLs of
// anything else are left out. Taken from the URLs' bytes, since decoding them would lose names
// that are not UTF-8.
std::vector<std::string> localPaths(const QMimeData& data);
