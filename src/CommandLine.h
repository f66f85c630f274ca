// The windowed program's command line: tabulix [--help] [--version] [PATH...]
#pragma once

#include <optional>
#include <string>

struct CommandLine {
    std::optional<int> exitCode;      // set when the program ends here (help, version, misuse)
    std::optional<std::string> path;  // the first path given, as the file system spells it
};

// Reads what Qt left of the arguments; prints help, the version or a usage error.
CommandLine parseCommandLine(int argc, char* argv[]);
