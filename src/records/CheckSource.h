// Where the checker's bytes come from: a file read at any offset, or bytes in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CheckSource {
public:
    virtual ~CheckSource() = default;
    // The size when the source was opened; reads never go past it.
    virtual std::uint64_t size() const = 0;
    // Fills out from offset on and returns the bytes it read: fewer only where the source
    // ends (or the file became shorter since). Throws EngineError when a read fails.
    virtual std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemorySource final : public CheckSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    std::span<const std::uint8_t> m_bytes;
};

// Opens a regular file read-only; with folderFd (an open folder, not NoFolder), the path's
// file name in that folder. Throws EngineError (without the path) when it cannot.
std::unique_ptr<CheckSource> openFileSource(const std::string& path, int folderFd);
