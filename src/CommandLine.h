// The windowed program's command line: tabulix [--help] [--version] [PATH...]
#pragma once

#include <optional>
#include <string>

struct CommandLine {
    std::optional<int> exitCode;      // set when the program ends here (help, version, misuse)
    std::optional<std::string> path;  // the first path given, as the file system spells it
};

// Answers --help and --version before any window system is needed, so both work without a
// display; nothing when neither is asked for.
std::optional<int> answerHelpOrVersion(int argc, char* argv[]);

// Reads what Qt left of the arguments; prints a usage error.
CommandLine parseCommandLine(int argc, char* argv[]);

// While one exists, a window system that cannot be reached ends the program with one line
// saying so (exit status 1), or with the usage error the arguments hold (2), where Qt would
// abort with its own advice; what Qt says about reaching the window system meanwhile is held
// back, and passed on once the application object stands.
class NoDisplayGuard {
public:
    NoDisplayGuard(int argc, char* argv[]);
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
};
