// The application's printer: the default printer, looked up at the first print of a run.
#pragma once

#include <QString>

#include <memory>

class QPrinter;
class QTextDocument;

class TPrinter {
public:
    // The one printer object of the application.
    static TPrinter& instance();

    // Prints the document as one job named title, laid out over the printer's whole printable
    // area with no margins, page after page; events are processed between pages. Returns the
    // name of the printer it went to. Throws
    // std::runtime_error with the text the user sees: "Printing in progress" while a job is
    // being printed, "There is no default printer currently selected", "Printer selected is not
    // valid". An empty document gives one blank page.
    QString print(const QTextDocument& document, const QString& title);

    bool printing() const { return m_printing; }

private:
    TPrinter();
    ~TPrinter();
    QPrinter& printer();

    std::unique_ptr<QPrinter> m_printer;  // created at the first print, kept for the run
    bool m_printing = false;
};
