// The application object: the title, the event loop and the handler that shows every failure.
#include "Application.h"

#include <QMessageBox>

#include <algorithm>

#include "AdvisedError.h"
#include "MessageText.h"

namespace {

QString& title() {
    static QString value;
    return value;
}

TApplication::ErrorSink& errorSink() {
    static TApplication::ErrorSink sink;
    return sink;
}

// The window a failure belongs to, so that its box stands over it: the active window or, right
// after a dialog closed (a cancelled password prompt), the window that owns the dialog, or, with
// none active yet, the visible main window.
QWidget* ownerWindow() {
    QWidget* window = QApplication::activeWindow();
    while (window != nullptr && !window->isVisible())
        window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    if (window != nullptr)
        return window;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto main = std::find_if(windows.begin(), windows.end(), [](const QWidget* candidate) {
        return candidate->isVisible() && candidate->windowType() == Qt::Window;
    });
    return main != windows.end() ? *main : nullptr;
}

void showMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, TApplication::Title(), text, QMessageBox::Ok,
                    ownerWindow());
    // Messages carry file names: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString TApplication::Title() {
    return title();
}

void TApplication::setTitle(const QString& newTitle) {
    title() = newTitle;
    // Not the display name: Qt would append that to every window caption.
    setApplicationName(newTitle);
}

QString TApplication::finishedMessage(const std::string& message, const std::string& advice) {
    std::string text = message;
    // The engine names the table on a line of its own after the sentence.
    const std::size_t lastLine = text.rfind('\n');
    if (lastLine != std::string::npos && text.compare(lastLine + 1, 1, "/") == 0)
        text = withFullStop(text.substr(0, lastLine)) + text.substr(lastLine);
    else
        text = withFullStop(std::move(text));
    if (!advice.empty())
        text += "\n" + withFullStop(advice);
    return QString::fromStdString(text);
}

void TApplication::ShowException(const std::exception& error) {
    const auto* advised = dynamic_cast<const AdvisedError*>(&error);
    const QString text = finishedMessage(error.what(), advised ? advised->advice() : std::string());
    if (errorSink())
        errorSink()(text);
    else
        showMessageBox(text);
}

void TApplication::setErrorSink(ErrorSink sink) {
    errorSink() = std::move(sink);
}

int TApplication::Run(QWidget& mainForm) {
    mainForm.show();
    return exec();
}
