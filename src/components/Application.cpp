// The application object: the title, the event loop and the handler that shows every failure.
#include "Application.h"

#include <QMessageBox>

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

// The window a failure belongs to: the active one or, while a dialog that has just closed
// (a cancelled password prompt) still counts as active, the window that owns the dialog.
QWidget* ownerWindow() {
    QWidget* window = QApplication::activeWindow();
    while (window != nullptr && !window->isVisible())
        window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    return window;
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
