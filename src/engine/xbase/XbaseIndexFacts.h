// The index files beside an xBase table, read for its schema: their tags go into the table
// facts; an index the header asks for and does not find, a damaged index and an .mdx made for
// another table each become a warning, never a failure of the table.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "TableFacts.h"
#include "TableFile.h"
#include "xbase/XbaseIndex.h"

// True for the extensions (lower case, with the dot) of the index files read here: .cdx, .mdx,
// .idx, .ntx, .ndx, .nsx.
bool isXbaseIndexExtension(std::string_view extension);

// Reads the index files among companions (extension -> path, as findCompanionFiles gives
// them) in the order of their names, and warns when the header's structural or production
// index flag stands without a .cdx or .mdx. Needs the columns and code page in facts. With
// folderFd, the files are opened by name in that open folder.
void addXbaseIndexFacts(const std::string& tablePath,
                        const std::map<std::string, std::string>& companions, TableFacts& facts,
                        int folderFd = NoFolder);

// One index file: its layout is judged by its content, the extension of fileName (as on disk)
// only says which layout to try first. tableStem: the table's base name, which an .mdx names.
void addXbaseIndexFile(IndexSource& source, const std::string& fileName, std::string_view tableStem,
                       TableFacts& facts);
