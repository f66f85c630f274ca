// The windowed program's command line: tabulix [--help] [--version] [PATH...]
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include <iostream>

#include "BuildInfo.h"
#include "ReadableText.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;

constexpr std::string_view Usage =
    "Usage: tabulix [-h|--help] [--version] [--] [PATH...]\n"
    "Shows the structure of dBASE/FoxPro (.dbf) and Paradox (.db) tables.\n"
    "\n"
    "A table as PATH opens in its folder with its structure shown; a folder as PATH is where\n"
    "browsing starts. Only the first PATH is used.\n";

// Qt decodes each argument, losing bytes that are not UTF-8: a file's name is taken from the
// argument that decodes to the same text, as the file system spells it.
std::string argumentBytes(int argc, char* argv[], const QString& argument) {
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == argument)
            return argv[i];
    }
    return argument.toLocal8Bit().toStdString();
}

int printHelp() {
    std::cout << Usage;
    return ExitOk;
}

int printVersion() {
    std::cout << "tabulix " << BuildInfo::Version << '\n';
    return ExitOk;
}

}  // namespace

std::optional<int> answerHelpOrVersion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help")
            return printHelp();
        if (argument == "--version")
            return printVersion();
    }
    return std::nullopt;
}

CommandLine parseCommandLine(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("path"), QString(), QStringLiteral("[PATH...]"));

    CommandLine result;
    if (!parser.parse(arguments)) {
        std::cerr << "tabulix: " << readableText(parser.errorText().toStdString()) << '\n' << Usage;
        result.exitCode = ExitUsage;
    } else if (parser.isSet(help)) {
        result.exitCode = printHelp();
    } else if (parser.isSet(version)) {
        result.exitCode = printVersion();
    } else if (const QStringList paths = parser.positionalArguments(); !paths.isEmpty()) {
        result.path = argumentBytes(argc, argv, paths.first());
    }
    return result;
}
