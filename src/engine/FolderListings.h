// The folder listings that reading one table needs (its own folder, a container's, a parent
// table's): each folder listed at most once, and the table's own folder taken from the listing
// a walk already holds, so that tables in one large folder do not each list it again.
#pragma once

#include <map>
#include <string>

#include "TableFile.h"

class FolderListings {
public:
    // held: the names of heldFolder as a walk or a run listed them; none to list every folder.
    explicit FolderListings(std::string heldFolder = {}, const FolderNames* held = nullptr)
        : m_heldFolder(std::move(heldFolder)), m_held(held) {}

    // The names in folder (none when it cannot be read); valid while this object lives.
    const FolderNames& names(const std::string& folder);

    // findCompanionFiles over the listing of path's folder.
    std::map<std::string, std::string> companionsOf(const std::string& path);

private:
    std::string m_heldFolder;
    const FolderNames* m_held;
    std::map<std::string, FolderNames> m_listed;
};
