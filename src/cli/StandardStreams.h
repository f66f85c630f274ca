// Standard output and standard error as the companion uses them: whole texts written at once,
// a failed write to standard output reported, and the progress line kept out of the way.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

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

    void setProgress(Progress* progress) { m_progress = progress; }

    // Throws OutputFailed.
    void writeOutput(std::string_view text);
    // "tabulix-report: " then the fault and, on a line of its own, the path it concerns, both
    // made readable, the full-stop rule applied to the last.
    void writeMessage(std::string_view fault, std::string_view path = {});
    void writeError(std::string_view text);

private:
    void clearProgress();

    int m_outputError = 0;
    Progress* m_progress = nullptr;
};

// Writes every byte, going on after interruptions; 0, or the errno of the failure.
int writeAll(int fd, std::string_view text);
