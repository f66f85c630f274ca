// Tabulix: shows the structure of dBASE, FoxPro and Paradox tables.
#include <optional>
#include <utility>

#include "Application.h"
#include "CommandLine.h"
#include "Unit1.h"
#include "Unit2.h"

int main(int argc, char* argv[]) {
    if (const std::optional<int> exitCode = answerHelpOrVersion(argc, argv))
        return *exitCode;
    std::optional<NoDisplayGuard> noDisplay(std::in_place, argc, argv);
    TApplication Application(argc, argv);
    noDisplay.reset();
    TApplication::setTitle(QStringLiteral("Tabulix"));
    // Usage errors end here, before any window exists.
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    TForm1 Form1;  // the main window; places itself at 30, 30
    // Hidden until the main window shows it; places itself at 50, 50.
    auto* Form2 = new TForm2(&Form1);
    Form1.setAboutWindow(Form2);
    // Browsing starts in the process's current folder, or at the table or folder given.
    if (commandLine.path)
        Form1.openPathWhenShown(*commandLine.path);
    return Application.Run(Form1);
}
