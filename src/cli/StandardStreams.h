// Standard output and standard error as the companion uses them: whole texts written at once,
// a failed write to standard output reported, and the progress line kept out of the way.
// Output bound for a file or pipe is gathered into writes of up to 64 KiB, so a walk does
// not make one write per table; a terminal sees each text as soon as it is given.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "OutputFile.h"

class Progress;

// Thrown when standard output cannot take the text (a full disk, a closed stream).
class OutputFailed : public std::runtime_error {
public:
    explicit OutputFailed(int error);
};

class StandardStreams {
public:
    // Opens /dev/null in place of a closed standard stream, so no file opened later lands on
    // it, and remembers a closed standard output as a failure for the first write.
    StandardStreams();
    // Writes what still waits, quietly: flush() is the way to learn of a failure.
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    void setProgress(Progress* progress) { m_progress = progress; }

    // Throws OutputFailed, now or at a later write or flush.
    void writeOutput(std::string_view text);
    // Writes all output given so far. Throws OutputFailed.
    void flush();
    // "tabulix-report: " then the fault and, on a line of its own, the path it concerns, both
    // made readable, the full-stop rule applied to the last.
    void writeMessage(std::string_view fault, std::string_view path = {});
    void writeError(std::string_view text);

private:
    void clearProgress();
    // Never throws: also runs before every message, so output and messages keep their order
    // when both streams go to one file.
    void writePending();

    static constexpr std::size_t BufferBytes = std::size_t{64} * 1024;
    bool m_outputIsTerminal = false;
    std::string m_pending;
    int m_outputError = 0;
    Progress* m_progress = nullptr;
};

// Standard output as the bytes of one export go there.
class StandardOutput final : public RowOutput {
public:
    void write(std::string_view bytes) override;
};
