// A CUPS queue as the print tests see it: its jobs, read back over IPP, and the PDF it writes.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A word that pdftotext found, in points from the page's top-left corner.
struct PdfWord {
    int page = 0;
    QString text;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct PrintJob {
    int id = 0;
    QString name;
    QString state;  // "pending", "processing", "completed", "aborted", ...
};

class CupsQueue {
public:
    explicit CupsQueue(QString name) : m_name(std::move(name)) {}

    // Whether a CUPS scheduler answers at all.
    static bool schedulerAnswers();
    // The system's default queue, ignoring LPDEST and PRINTER; empty when there is none.
    static QString systemDefault();
    // Every job the scheduler knows of, on any queue, oldest first.
    static QList<PrintJob> allJobs();
    // The jobs numbered above `lastId`.
    static QList<PrintJob> jobsAfter(int lastId);
    static int lastJobId();
    // Waits until the job has left the queue; returns its final state.
    static QString waitForJob(int id);

    // Stops the scheduler; the command line that started it, to start it again with, or empty
    // and `error` set.
    static QStringList stopScheduler(QString* error);
    // Starts the scheduler with that command line and waits until it answers.
    static bool startScheduler(const QStringList& command, QString* error);

    // Runs a command with LPDEST and PRINTER cleared; its standard output, or empty and
    // `error` set when it fails.
    static QString run(const QString& program, const QStringList& arguments,
                       QString* error = nullptr);

    const QString& name() const { return m_name; }
    // The file a file: queue writes each job to; empty for any other device.
    QString outputFile() const;

    // What pdftotext reads from the PDF (ligatures split), and its page count.
    static QString pdfText(const QString& file);
    static int pdfPages(const QString& file);
    static QList<PdfWord> pdfWords(const QString& file);

private:
    QString m_name;
};
