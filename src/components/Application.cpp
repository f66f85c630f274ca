// The application object: the title, the event loop and the handler that shows every failure.
#include "Application.h"

#include <QMessageBox>

#include <algorithm>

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

void TApplication::ShowException(const std::exception& error) {
    const QString text = QString::fromStdString(withFullStop(error.what()));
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
