// Which file a path names: the same path may name another file once the first is replaced.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    auto operator<=>(const FileIdentity&) const = default;
};

// Nothing when the file cannot be looked at.
std::optional<FileIdentity> fileIdentity(const std::string& path);
