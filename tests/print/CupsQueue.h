// A CUPS scheduler of the print tests' own: its configuration, spool, logs and socket live in a
// temporary folder, and its default queue writes each job as a PDF file. The machine's own
// printing (its configuration, scheduler and default printer) is never touched.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
    CupsQueue();
    // Stops the scheduler and removes its folder, however the tests ended.
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // Starts the scheduler, adds the PDF queue as its default and points this process (libcups,
    // Qt and the tools run below) at it. Empty when it worked, else what went wrong.
    QString start();
    // Whether the scheduler can run here at all; when not, the reason to skip.
    static QString unavailable();

    // Stops or starts the scheduler with its queues and jobs kept; empty or what went wrong.
    QString stopScheduler();
    QString startScheduler();

    // A queue with the PDF driver writing to `pdf`, enabled and accepting; or removes one.
    QString addQueue(const QString& queue, const QString& pdf);
    QString removeQueue(const QString& queue);
    // Makes a queue the scheduler's default printer (removing a queue takes its default away).
    QString setDefault(const QString& queue);
    // Stops or starts a queue, or makes it reject or accept jobs: cupsdisable, cupsenable, ...
    QString queueCommand(const QString& command, const QString& queue);

    // The default queue and the file it writes each job to.
    const QString& name() const { return m_name; }
    const QString& pdf() const { return m_pdf; }
    // A path in the scheduler's folder, for a test's own files.
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

    // Every job the scheduler knows of, on any queue, oldest first.
    QList<PrintJob> allJobs() const;
    // The jobs numbered above `lastId`.
    QList<PrintJob> jobsAfter(int lastId) const;
    int lastJobId() const;
    // Waits until the job has left the queue; returns its final state.
    QString waitForJob(int id) const;

    // Runs a command with LPDEST and PRINTER cleared; its standard output, or empty and
    // `error` set when it fails.
    static QString run(const QString& program, const QStringList& arguments,
                       QString* error = nullptr);

    // What pdftotext reads from the PDF (ligatures split), and its page count.
    static QString pdfText(const QString& file);
    static int pdfPages(const QString& file);
    static QList<PdfWord> pdfWords(const QString& file);

private:
    QString writeConfiguration();

    QTemporaryDir m_folder;
    QString m_socket;
    QProcess m_scheduler;
    QString m_name;
    QString m_pdf;
};
