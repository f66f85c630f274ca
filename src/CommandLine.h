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
