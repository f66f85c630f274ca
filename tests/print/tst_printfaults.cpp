// Printing when CUPS cannot take the job: the scheduler stopped, the queue stopped, rejecting
// jobs or removed since the first print. A process of its own, as it stops the scheduler.
#include <QtTest>

#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

#include <unistd.h>

#include "CupsQueue.h"
#include "Printer.h"

namespace {

enum class Fault { SchedulerStopped, QueueStopped, QueueRejecting, QueueRemoved };

const QString Text = QStringLiteral("Structure of table /data/ORDERS.DBF");

QString printError(const QTextDocument& document, const QString& title) {
    try {
        TPrinter::instance().print(document, title);
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QString lpadmin(const QStringList& arguments) {
    QString error;
    CupsQueue::run(QStringLiteral("lpadmin"), arguments, &error);
    return error;
}

}  // namespace

Q_DECLARE_METATYPE(Fault)

class PrintFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void faultIsReportedAndLeavesNoJob_data();
    void faultIsReportedAndLeavesNoJob();

private:
    // Each gives what went wrong, or empty.
    QString breakQueue(Fault fault);
    QString repair();
    // The one job started since `before`, named title, finished and printed.
    void expectPrinted(int before, const QString& title);

    QPlainTextEdit m_edit;
    CupsQueue m_queue{QString()};
    QString m_pdf;
    std::optional<Fault> m_broken;
    QStringList m_schedulerCommand;
    QTemporaryDir m_saved;
    QString m_deviceUri;
};

void PrintFaultsTest::initTestCase() {
    if (!CupsQueue::schedulerAnswers())
        QSKIP("no CUPS scheduler answers: run scripts/cups-test-queue.sh as root first");
    if (geteuid() != 0)
        QSKIP("stopping the scheduler and changing its queues needs root");
    m_queue = CupsQueue(CupsQueue::systemDefault());
    QVERIFY2(!m_queue.name().isEmpty(),
             "CUPS has no default printer: run scripts/cups-test-queue.sh as root first");
    // Never send test pages to a real printer.
    m_pdf = m_queue.outputFile();
    QVERIFY2(!m_pdf.isEmpty(),
             qPrintable(m_queue.name() + QStringLiteral(" does not write to a file: run "
                                                        "scripts/cups-test-queue.sh first")));
    QVERIFY(m_saved.isValid());
    m_edit.setPlainText(Text);

    // The first print looks the printer up; every fault below comes after it.
    const int before = CupsQueue::lastJobId();
    QCOMPARE(printError(*m_edit.document(), QStringLiteral("structure")), QString());
    expectPrinted(before, QStringLiteral("structure"));
}

void PrintFaultsTest::cleanup() {
    // Put CUPS back as it was found, whatever the test did.
    if (m_broken) {
        const QString error = repair();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void PrintFaultsTest::expectPrinted(int before, const QString& title) {
    const QList<PrintJob> jobs = CupsQueue::jobsAfter(before);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].name, title);
    QCOMPARE(CupsQueue::waitForJob(jobs[0].id), QStringLiteral("completed"));
    QCOMPARE(CupsQueue::pdfText(m_pdf).simplified(), Text);
}

QString PrintFaultsTest::breakQueue(Fault fault) {
    m_broken = fault;
    QString error;
    switch (fault) {
        case Fault::SchedulerStopped:
            m_schedulerCommand = CupsQueue::stopScheduler(&error);
            if (m_schedulerCommand.isEmpty())
                m_broken.reset();
            return error;
        case Fault::QueueStopped:
            CupsQueue::run(QStringLiteral("cupsdisable"), {m_queue.name()}, &error);
            return error;
        case Fault::QueueRejecting:
            CupsQueue::run(QStringLiteral("cupsreject"), {m_queue.name()}, &error);
            return error;
        case Fault::QueueRemoved: {
            // What it takes to make the queue again: its driver and where it writes.
            const QString ppd = QStringLiteral("/etc/cups/ppd/%1.ppd").arg(m_queue.name());
            const QString savedPpd = m_saved.filePath(QStringLiteral("queue.ppd"));
            QFile::remove(savedPpd);
            static const QRegularExpression device(QStringLiteral("(?:^|\\s)device-uri=(\\S+)"));
            m_deviceUri = device
                              .match(CupsQueue::run(QStringLiteral("lpoptions"),
                                                    {QStringLiteral("-p"), m_queue.name()}))
                              .captured(1);
            if (!QFile::copy(ppd, savedPpd) || m_deviceUri.isEmpty()) {
                m_broken.reset();
                return QStringLiteral("cannot save %1 and the device of %2")
                    .arg(ppd, m_queue.name());
            }
            return lpadmin({QStringLiteral("-x"), m_queue.name()});
        }
    }
    return {};
}

QString PrintFaultsTest::repair() {
    const Fault fault = *m_broken;
    m_broken.reset();
    QString error;
    switch (fault) {
        case Fault::SchedulerStopped:
            CupsQueue::startScheduler(m_schedulerCommand, &error);
            return error;
        case Fault::QueueStopped:
            CupsQueue::run(QStringLiteral("cupsenable"), {m_queue.name()}, &error);
            return error;
        case Fault::QueueRejecting:
            CupsQueue::run(QStringLiteral("cupsaccept"), {m_queue.name()}, &error);
            return error;
        case Fault::QueueRemoved:
            // As scripts/cups-test-queue.sh makes it; the default goes with the queue.
            for (const QStringList& arguments :
                 {QStringList{QStringLiteral("-p"), m_queue.name(), QStringLiteral("-v"),
                              m_deviceUri, QStringLiteral("-P"),
                              m_saved.filePath(QStringLiteral("queue.ppd")), QStringLiteral("-o"),
                              QStringLiteral("printer-error-policy=abort-job")},
                  QStringList{QStringLiteral("-d"), m_queue.name()}}) {
                error = lpadmin(arguments);
                if (!error.isEmpty())
                    return error;
            }
            CupsQueue::run(QStringLiteral("cupsenable"), {m_queue.name()}, &error);
            if (error.isEmpty())
                CupsQueue::run(QStringLiteral("cupsaccept"), {m_queue.name()}, &error);
            return error;
    }
    return {};
}

void PrintFaultsTest::faultIsReportedAndLeavesNoJob_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");  // %1: the printer's name

    QTest::newRow("scheduler stopped")
        << Fault::SchedulerStopped
        << QStringLiteral("Printer %1 cannot be reached: the CUPS scheduler does not answer");
    QTest::newRow("queue stopped")
        << Fault::QueueStopped << QStringLiteral("Printer %1 is stopped");
    QTest::newRow("queue rejecting jobs")
        << Fault::QueueRejecting << QStringLiteral("Printer %1 is not accepting jobs");
    QTest::newRow("queue removed")
        << Fault::QueueRemoved << QStringLiteral("Printer selected is not valid");
}

void PrintFaultsTest::faultIsReportedAndLeavesNoJob() {
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    // A name of this row's own, so a job it left is found whatever happened to the numbering.
    // No comma: the jobs are read back as CSV.
    const QString title = QStringLiteral("structure ") + QLatin1String(QTest::currentDataTag());
    const int before = CupsQueue::lastJobId();
    QString error = breakQueue(fault);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QCOMPARE(printError(*m_edit.document(), title),
             message.replace(QStringLiteral("%1"), m_queue.name()));
    QVERIFY(!TPrinter::instance().printing());

    error = repair();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Nothing reached the queue, not even a job held until the queue starts again.
    QCOMPARE(CupsQueue::jobsAfter(before).size(), 0);
    const QList<PrintJob> all = CupsQueue::allJobs();
    QVERIFY(std::none_of(all.begin(), all.end(),
                         [&title](const PrintJob& job) { return job.name == title; }));

    // Once the fault is gone the printer of the first print serves again.
    const int retry = CupsQueue::lastJobId();
    QCOMPARE(printError(*m_edit.document(), title), QString());
    expectPrinted(retry, title);
}

QTEST_MAIN(PrintFaultsTest)
#include "tst_printfaults.moc"
