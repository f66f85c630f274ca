// A file that an export creates: written under a temporary name beside the target and given
// the target's name only when complete, never over a file that exists. Removed when the run
// fails (destroyed before commit, or discarded after).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "RowOutput.h"

class OutputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputFile final : public RowOutput {
public:
    // Throws OutputFileError when the target exists or the temporary file cannot be made.
    explicit OutputFile(std::string target);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() override;

    void write(std::string_view bytes) override;
    // Where the bytes go until commit: for a library that opens the file by its name.
    const std::string& temporaryPath() const { return m_temporary; }
    // Closes the file and gives it the target's name, unless a file of that name has come
    // meanwhile (then an error, and the temporary file removed).
    void commit();
    // Removes the file, under whichever name it has.
    void discard();
    const std::string& target() const { return m_target; }

private:
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_committed = false;
    bool m_discarded = false;
};

// Writes every byte, going on after interruptions; 0, or the errno of the failure.
int writeAll(int fd, std::string_view text);
