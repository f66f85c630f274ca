#include "FolderListings.h"

#include "PathParts.h"

const FolderNames& FolderListings::names(const std::string& folder) {
    if (m_held != nullptr && folder == m_heldFolder)
        return *m_held;
    const auto listed = m_listed.find(folder);
    if (listed != m_listed.end())
        return listed->second;
    return m_listed.emplace(folder, listFolder(folder)).first->second;
}

std::map<std::string, std::string> FolderListings::companionsOf(const std::string& path) {
    return findCompanionFiles(path, &names(folderOf(path)));
}
