// The windowed program's command line: tabulix [--help] [--version] [PATH...]
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <cstdlib>
#include <iostream>

#include "BuildInfo.h"
#include "ReadableText.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitNoDisplay = 1;
constexpr int ExitUsage = 2;

constexpr std::string_view Usage =
    "Usage: tabulix [-h|--help] [--version] [--] [PATH...]\n"
    "Shows the structure of dBASE/FoxPro (.dbf) and Paradox (.db) tables.\n"
    "\n"
    "A table as PATH opens in its folder with its structure shown; a folder as PATH is where\n"
    "browsing starts. Only the first PATH is used; the desktop starts one window per file.\n";

// Qt decodes each argument, losing bytes that are not UTF-8: a file's name is taken from the
// argument that decodes to the same text, as the file system spells it.
std::string argumentBytes(int argc, char* argv[], const QString& argument) {
    // Starts at 1 to pass over the program's name. If two arguments decode to the same text, the
    // first is taken.
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == argument)
            return argv[i];
    }
    // No argument decodes to this text, so the best left is to encode it again in the local
    // encoding.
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

// Compares whole arguments from left to right, so the first match decides: "--version --help"
// prints the version. After "--" everything is a path, so "-- --help" gives nothing here. Other
// spellings are left to parseCommandLine.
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
    // The program's name goes in too, because QCommandLineParser takes the first entry for it and
    // skips it.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("path"), QString(), QStringLiteral("[PATH...]"));

    CommandLine result;
    // parse() only reports a failure, where process() would end the program itself; the caller
    // decides what to do with exitCode. A misuse outranks help, and help outranks the version.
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

namespace {

// Owns copies of the category and text, since the pointers in Qt's message context need not
// outlive the handler's call.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The guard's state: Qt's message handler is a plain function.
struct GuardState {
    int argc = 0;
    char** argv = nullptr;
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> held;
};
// Set for as long as the handler is installed, which uses it without a null check. There is one
// pointer, so only one guard may exist at a time.
GuardState* guardState = nullptr;

void noDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    GuardState& state = *guardState;
    // Both ways out of this branch use _Exit, which runs no destructors and flushes no streams,
    // hence the explicit flushes. Held messages are dropped with the process. Arguments that ask
    // for help or are valid fall through to the display message.
    if (type == QtFatalMsg) {
        // No platform could be started: a misused command line is still a usage error.
        if (const std::optional<int> exitCode = parseCommandLine(state.argc, state.argv).exitCode;
            exitCode && *exitCode != ExitOk) {
            std::cerr.flush();
            std::_Exit(*exitCode);
        }
        std::cout.flush();
        std::cerr << "tabulix: a display is needed to show the window, and none could be "
                     "opened; tabulix-report prints the same report without one\n";
        std::cerr.flush();
        std::_Exit(ExitNoDisplay);
    }
    const QByteArray category(context.category != nullptr ? context.category : "");
    // A category such as "qt.qpa.plugin" is held; one outside that prefix goes straight to the
    // previous handler.
    if (category.startsWith("qt.qpa.")) {
        state.held.append({type, category, text});
        return;
    }
    if (state.previous != nullptr)
        state.previous(type, context, text);
}

}  // namespace

NoDisplayGuard::NoDisplayGuard(int argc, char* argv[]) {
    // The state must exist before the handler is installed, as a message may arrive at once.
    guardState = new GuardState{argc, argv, nullptr, {}};
    guardState->previous = qInstallMessageHandler(noDisplayHandler);
}

NoDisplayGuard::~NoDisplayGuard() {
    // The previous handler comes back first, so nothing is added to the held list while it is
    // replayed, and the state is deleted only when no handler of ours can reach it.
    qInstallMessageHandler(guardState->previous);
    for (const HeldMessage& message : guardState->held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (guardState->previous != nullptr)
            guardState->previous(message.type, context, message.text);
    }
    delete guardState;
    guardState = nullptr;
}
