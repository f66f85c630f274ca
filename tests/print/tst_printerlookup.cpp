// Looking up the default printer at the first print: no scheduler to ask, none to be found, and
// a printer that went away after it was found. A process of its own: the lookup happens once.
#include <QtTest>

#include <QFile>
#include <QPlainTextEdit>
#include <QPrinterInfo>

#include <stdexcept>
#include <utility>

#include <unistd.h>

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
    void cleanupTestCase();
    void schedulerStoppedAtTheFirstPrint();
    void noDefaultPrinter();
    void printerGoneSinceTheFirstPrint();

private:
    QPlainTextEdit m_edit;
    QStringList m_stoppedScheduler;  // how to start it again
};

void PrinterLookupTest::initTestCase() {
    if (!CupsQueue::schedulerAnswers())
        QSKIP("no CUPS scheduler answers: run scripts/cups-test-queue.sh as root first");
    m_edit.setPlainText(QStringLiteral("Structure of table /data/ORDERS.DBF"));
}

void PrinterLookupTest::cleanup() {
    if (!m_stoppedScheduler.isEmpty()) {
        QString error;
        CupsQueue::startScheduler(std::exchange(m_stoppedScheduler, {}), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

void PrinterLookupTest::cleanupTestCase() {
    qunsetenv("LPDEST");
    CupsQueue::run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), GoneQueue});
}

void PrinterLookupTest::schedulerStoppedAtTheFirstPrint() {
    if (geteuid() != 0)
        QSKIP("not root: the scheduler is left alone");
    QString error;
    m_stoppedScheduler = CupsQueue::stopScheduler(&error);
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
    const int before = CupsQueue::lastJobId();

    QCOMPARE(printError(*m_edit.document()),
             QStringLiteral("There is no default printer currently selected"));
    // Looked up again at the next print, and still missing.
    QCOMPARE(printError(*m_edit.document()),
             QStringLiteral("There is no default printer currently selected"));

    QVERIFY(!TPrinter::instance().printing());
    QCOMPARE(CupsQueue::jobsAfter(before).size(), 0);
}

void PrinterLookupTest::printerGoneSinceTheFirstPrint() {
    // A queue of our own, with the test queue's PDF driver, that this process takes as default.
    const QString model = QStringLiteral("/etc/cups/ppd/%1.ppd").arg(CupsQueue::systemDefault());
    QVERIFY2(QFile::exists(model),
             qPrintable(model + QStringLiteral(" is missing: run scripts/cups-test-queue.sh")));
    const QString pdf = QDir::tempPath() + QStringLiteral("/tabulix-print/%1.pdf").arg(GoneQueue);
    QVERIFY(QDir().mkpath(QFileInfo(pdf).path()));
    QString error;
    CupsQueue::run(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), GoneQueue, QStringLiteral("-E"), QStringLiteral("-v"),
                    QStringLiteral("file://") + pdf, QStringLiteral("-P"), model},
                   &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    qputenv("LPDEST", GoneQueue.toUtf8());
    int before = CupsQueue::lastJobId();

    QCOMPARE(printError(*m_edit.document()), QString());
    const QList<PrintJob> jobs = CupsQueue::jobsAfter(before);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(CupsQueue::waitForJob(jobs[0].id), QStringLiteral("completed"));
    QCOMPARE(CupsQueue::pdfText(pdf).simplified(), m_edit.toPlainText());

    CupsQueue::run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), GoneQueue}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    before = CupsQueue::lastJobId();

    QCOMPARE(printError(*m_edit.document()), QStringLiteral("Printer selected is not valid"));
    QVERIFY(!TPrinter::instance().printing());
    QCOMPARE(CupsQueue::jobsAfter(before).size(), 0);
}

QTEST_MAIN(PrinterLookupTest)
#include "tst_printerlookup.moc"
