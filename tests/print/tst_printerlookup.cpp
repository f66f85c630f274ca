// Looking up the default printer at the first print: no scheduler to ask, none to be found, and
// a printer that went away after it was found. A process of its own: the lookup happens once.
#include <QtTest>

#include <QPlainTextEdit>
#include <QPrinterInfo>

#include <stdexcept>

#include "CupsQueue.h"
#include "Printer.h"

namespace {

const QString GoneQueue = QStringLiteral("tabulix-pdf-gone");

QString printError(const QTextDocument& document) {
    try {
        TPrinter::instance().print(document, QStringLiteral("structure"));
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

}  // namespace

class PrinterLookupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void schedulerStoppedAtTheFirstPrint();
    void noDefaultPrinter();
    void printerGoneSinceTheFirstPrint();

private:
    QPlainTextEdit m_edit;
    CupsQueue m_queue;
};

void PrinterLookupTest::initTestCase() {
    if (const QString reason = CupsQueue::unavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QString error = m_queue.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_edit.setPlainText(QStringLiteral("Structure of table /data/ORDERS.DBF"));
}

void PrinterLookupTest::cleanup() {
    qunsetenv("LPDEST");
    const QString error = m_queue.startScheduler();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void PrinterLookupTest::schedulerStoppedAtTheFirstPrint() {
    const QString error = m_queue.stopScheduler();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QCOMPARE(printError(*m_edit.document()),
             QStringLiteral("No printer can be found: the CUPS scheduler does not answer"));
    QVERIFY(!TPrinter::instance().printing());
    // Nothing was kept: the tests below look the printer up afresh.
}

void PrinterLookupTest::noDefaultPrinter() {
    // The default this process sees names no printer, whatever the system's default is.
    qputenv("LPDEST", "tabulix-no-such-printer");
    QVERIFY(QPrinterInfo::defaultPrinter().isNull());
    const int before = m_queue.lastJobId();

    QCOMPARE(printError(*m_edit.document()),
             QStringLiteral("There is no default printer currently selected"));
    // Looked up again at the next print, and still missing.
    QCOMPARE(printError(*m_edit.document()),
             QStringLiteral("There is no default printer currently selected"));

    QVERIFY(!TPrinter::instance().printing());
    QCOMPARE(m_queue.jobsAfter(before).size(), 0);
}

void PrinterLookupTest::printerGoneSinceTheFirstPrint() {
    // A queue of its own with the PDF driver, that this process takes as its default.
    const QString pdf = m_queue.filePath(QStringLiteral("out/%1.pdf").arg(GoneQueue));
    QString error = m_queue.addQueue(GoneQueue, pdf);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    qputenv("LPDEST", GoneQueue.toUtf8());
    int before = m_queue.lastJobId();

    QCOMPARE(printError(*m_edit.document()), QString());
    const QList<PrintJob> jobs = m_queue.jobsAfter(before);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(m_queue.waitForJob(jobs[0].id), QStringLiteral("completed"));
    QCOMPARE(CupsQueue::pdfText(pdf).simplified(), m_edit.toPlainText());

    error = m_queue.removeQueue(GoneQueue);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    before = m_queue.lastJobId();

    QCOMPARE(printError(*m_edit.document()), QStringLiteral("Printer selected is not valid"));
    QVERIFY(!TPrinter::instance().printing());
    QCOMPARE(m_queue.jobsAfter(before).size(), 0);
}

QTEST_MAIN(PrinterLookupTest)
#include "tst_printerlookup.moc"
