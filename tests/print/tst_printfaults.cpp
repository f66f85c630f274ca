// Printing when CUPS cannot take the job: the scheduler stopped, the queue stopped, rejecting
// jobs or removed since the first print. Each fault is made on the test's own scheduler.
#include <QtTest>

#include <QPlainTextEdit>

#include <optional>
#include <stdexcept>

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
    CupsQueue m_queue;
    std::optional<Fault> m_broken;
};

void PrintFaultsTest::initTestCase() {
    if (const QString reason = CupsQueue::unavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QString error = m_queue.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_edit.setPlainText(Text);

    // The first print looks the printer up; every fault below comes after it.
    const int before = m_queue.lastJobId();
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
    const QList<PrintJob> jobs = m_queue.jobsAfter(before);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].name, title);
    QCOMPARE(m_queue.waitForJob(jobs[0].id), QStringLiteral("completed"));
    QCOMPARE(CupsQueue::pdfText(m_queue.pdf()).simplified(), Text);
}

QString PrintFaultsTest::breakQueue(Fault fault) {
    m_broken = fault;
    switch (fault) {
        case Fault::SchedulerStopped:
            return m_queue.stopScheduler();
        case Fault::QueueStopped:
            return m_queue.queueCommand(QStringLiteral("cupsdisable"), m_queue.name());
        case Fault::QueueRejecting:
            return m_queue.queueCommand(QStringLiteral("cupsreject"), m_queue.name());
        case Fault::QueueRemoved:
            return m_queue.removeQueue(m_queue.name());
    }
    return {};
}

QString PrintFaultsTest::repair() {
    const Fault fault = *m_broken;
    m_broken.reset();
    switch (fault) {
        case Fault::SchedulerStopped:
            return m_queue.startScheduler();
        case Fault::QueueStopped:
            return m_queue.queueCommand(QStringLiteral("cupsenable"), m_queue.name());
        case Fault::QueueRejecting:
            return m_queue.queueCommand(QStringLiteral("cupsaccept"), m_queue.name());
        case Fault::QueueRemoved:
            if (QString error = m_queue.addQueue(m_queue.name(), m_queue.pdf()); !error.isEmpty())
                return error;
            return m_queue.setDefault(m_queue.name());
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
    const int before = m_queue.lastJobId();
    QString error = breakQueue(fault);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QCOMPARE(printError(*m_edit.document(), title),
             message.replace(QStringLiteral("%1"), m_queue.name()));
    QVERIFY(!TPrinter::instance().printing());

    error = repair();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Nothing reached the queue, not even a job held until the queue starts again.
    QCOMPARE(m_queue.jobsAfter(before).size(), 0);
    const QList<PrintJob> all = m_queue.allJobs();
    QVERIFY(std::none_of(all.begin(), all.end(),
                         [&title](const PrintJob& job) { return job.name == title; }));

    // Once the fault is gone the printer of the first print serves again.
    const int retry = m_queue.lastJobId();
    QCOMPARE(printError(*m_edit.document(), title), QString());
    expectPrinted(retry, title);
}

QTEST_MAIN(PrintFaultsTest)
#include "tst_printfaults.moc"
