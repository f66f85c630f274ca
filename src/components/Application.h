// The application object: the title, the event loop and the handler that shows every failure.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT

public:
    // Receives the finished text of each failure; the default shows it in a message box.
    using ErrorSink = std::function<void(const QString& text)>;

    TApplication(int& argc, char** argv);

    // Shown on the task bar and as the caption of error message boxes.
    static QString Title();
    static void setTitle(const QString& title);

    // The default error handler: the message with its full stop, then the program carries on.
    static void ShowException(const std::exception& error);
    // The text the error box shows for a message (and advice, see AdvisedError): the full stop
    // ends the sentence, never a file's path on the message's last line, where it would read
    // as part of the name.
    static QString finishedMessage(const std::string& message, const std::string& advice = {});
    // Tests put a recorder here so that no modal box blocks them; an empty sink restores the box.
    static void setErrorSink(ErrorSink sink);

    // Shows the main window and runs the event loop until it closes.
    int Run(QWidget& mainForm);
};
