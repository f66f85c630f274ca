// Printing through the default printer, a queue of a private CUPS scheduler that writes each job
// as a PDF file: the job's name, the text and where it lands on the page.
#include <QtTest>

#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "CupsQueue.h"
#include "PixelFont.h"
#include "Printer.h"
#include "RichEdit.h"

namespace {

const QString Title = QStringLiteral("structure");

// The test queue's A4 printable area, in points from the paper's top-left corner.
constexpr double PrintableLeft = 18;
// On A4 paper of about 595 by 842 points this leaves a margin of 18 points on all four sides: 595
// - 18 = 577 and 842 - 18 = 824.
constexpr double PrintableTop = 18;
constexpr double PrintableRight = 577;
constexpr double PrintableBottom = 824;
// Half a point of tolerance for rounding in the PDF coordinates, so a word at 17.6 still counts as
// inside the left edge at 18.
constexpr double Slack = 0.5;

// The text area as the main window has it: a bold face 11 pixels high.
std::unique_ptr<QPlainTextEdit> textArea(const QString& text) {
    auto edit = std::make_unique<QPlainTextEdit>();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    edit->setFont(font);
    edit->setPlainText(text);
    return edit;
}

// Turns the exception that print() throws into its message, so a test can compare it; an empty
// string means the print went through. Only std::runtime_error is caught, other exceptions leave
// the test.
QString printError(const QTextDocument& document) {
    try {
        TPrinter::instance().print(document, Title);
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QString numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1 of the report").arg(i, 3, 10, QLatin1Char('0'));
    return lines.join(u'\n');
}

}  // namespace

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void printsTextAsGiven_data();
    void printsTextAsGiven();
    void fillsThePrintableAreaPageByPage();
    void emptyTextGivesOneBlankPage();
    void secondPrintWhilePrintingIsRefused();
    void keepsThePrinterOfTheFirstPrint();
    void textAreaPrintsWhatTheUserTyped();

private:
    // The one job started since `before`, once CUPS has finished it.
    void expectOneFinishedJob(int before);

    // Lives as long as the test object, so the scheduler keeps running between tests and job
    // numbers carry over; tests therefore compare against a job number read beforehand.
    CupsQueue m_queue;
    QString m_pdf;
};

void PrintTest::initTestCase() {
    // A skip or failure in this function keeps the tests below from running, so none of them
    // prints without the private scheduler.
    if (const QString reason = CupsQueue::unavailable(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
    const QString error = m_queue.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_pdf = m_queue.pdf();
    // Qt must see the private queue as the default before the first print, because the printer
    // found then is kept for later ones.
    QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), m_queue.name());
}

void PrintTest::cleanup() {
    // Runs after each test, failed ones included, so the false default set by
    // keepsThePrinterOfTheFirstPrint() can't leak into another test.
    qunsetenv("LPDEST");
}

// A failing QCOMPARE returns from this helper only, not from the test that called it. Callers
// therefore check currentTestFailed() before they read the PDF.
void PrintTest::expectOneFinishedJob(int before) {
    const QList<PrintJob> jobs = m_queue.jobsAfter(before);
    // Also guards jobs[0] below against an empty list.
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].name, Title);
    QCOMPARE(m_queue.waitForJob(jobs[0].id), QStringLiteral("completed"));
}

void PrintTest::printsTextAsGiven_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("report") << QStringLiteral(
        "Structure of table /data/ORDERS.DBF\n\nField 1\n  Name: ORDER_NO\n  Size: 0\n"
        "  Kind: BCD\n  Precision: 8\n\nEnd of structure");
    QTest::newRow("typed by the user") << QStringLiteral(
        "Größe\tÄnderung — naïve café\n  indented [x] {y} 100% & <tag> \"quoted\"");
    // 200 words of four letters with single spaces make 999 characters without a newline, so the
    // line has to wrap.
    QTest::newRow("one long line") << QStringLiteral("word ").repeated(200).trimmed();
}

void PrintTest::printsTextAsGiven() {
    QFETCH(QString, text);
    const auto edit = textArea(text);
    const int before = m_queue.lastJobId();

    QCOMPARE(printError(*edit->document()), QString());

    expectOneFinishedJob(before);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(CupsQueue::pdfPages(m_pdf), 1);
    // simplified() turns each run of white space into one space on both sides, so "  Size: 0\n
    // Kind: BCD" is compared as "Size: 0 Kind: BCD". Line breaks from wrapping don't matter, but
    // the words and their order do.
    QCOMPARE(CupsQueue::pdfText(m_pdf).simplified(), text.simplified());
}

void PrintTest::fillsThePrintableAreaPageByPage() {
    const QString longLine = QStringLiteral("wrapping ").repeated(40).trimmed();
    // The printable height is 824 - 18 = 806 points, so 200 lines would fit on one page only at
    // about 4 points each, well below the word height checked further down.
    const QString text = longLine + u'\n' + numberedLines(200);
    const auto edit = textArea(text);
    const int before = m_queue.lastJobId();

    QCOMPARE(printError(*edit->document()), QString());

    expectOneFinishedJob(before);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(CupsQueue::pdfText(m_pdf).simplified(), text.simplified());
    const int pages = CupsQueue::pdfPages(m_pdf);
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));

    const QList<PdfWord> words = CupsQueue::pdfWords(m_pdf);
    // 40 words in the long line plus 200 lines of 5 words make 1040. The match also ensures that
    // words.first() below has something to return.
    QCOMPARE(words.size(), text.split(QRegularExpression(QStringLiteral("\\s+"))).size());
    // The text starts at the printable area's top-left corner, nothing added.
    const PdfWord& first = words.first();
    QCOMPARE(first.text, QStringLiteral("wrapping"));
    QVERIFY2(first.left >= PrintableLeft - Slack && first.left < PrintableLeft + 2,
             qPrintable(QString::number(first.left)));
    QVERIFY2(first.top >= PrintableTop - Slack && first.top < PrintableTop + 4,
             qPrintable(QString::number(first.top)));
    // 11 pixels at screen resolution print as about 8 points, not 11 printer dots.
    const double height = first.bottom - first.top;
    // At 96 dots per inch 11 pixels are 11 * 72 / 96 = 8.25 points, and the box of a word is
    // somewhat taller than its font size. 11 dots of a 300 dpi printer would give only 2.6 points.
    QVERIFY2(height > 7 && height < 12, qPrintable(QString::number(height)));

    double widest = 0;
    int wrappedLines = 0;
    // No word has this top, so the first "wrapping" counts as the start of a line.
    double lastTop = -1;
    for (const PdfWord& word : words) {
        QVERIFY2(word.left >= PrintableLeft - Slack && word.right <= PrintableRight + Slack &&
                     word.top >= PrintableTop - Slack && word.bottom <= PrintableBottom + Slack,
                 qPrintable(QStringLiteral("%1 on page %2 at %3,%4")
                                .arg(word.text)
                                .arg(word.page)
                                .arg(word.left)
                                .arg(word.top)));
        if (word.text == QLatin1String("wrapping")) {
            widest = std::max(widest, word.right);
            // Words on one line share their top, so a changed top means a new line: tops of 18,
            // 18, 28, 28 count as 2.
            if (word.page == 1 && word.top != lastTop)
                ++wrappedLines;
            lastTop = word.top;
        }
    }
    // The long line breaks close to the right edge of the printable area.
    QVERIFY2(wrappedLines >= 2, qPrintable(QString::number(wrappedLines)));
    // The widest line must pass 577 - 60 = 517 points; the 60 allow for a word that no longer
    // fitted and moved to the next line.
    QVERIFY2(widest > PrintableRight - 60, qPrintable(QString::number(widest)));

    // Every page starts at the top of the printable area.
    for (int page = 2; page <= pages; ++page) {
        const auto top = std::find_if(words.begin(), words.end(),
                                      [page](const PdfWord& w) { return w.page == page; });
        QVERIFY(top != words.end());
        // The lower bound needs no check here, since the loop over all words has already tested
        // it.
        QVERIFY2(top->top < PrintableTop + 4, qPrintable(QString::number(top->top)));
    }
}

void PrintTest::emptyTextGivesOneBlankPage() {
    const auto edit = textArea(QString());
    const int before = m_queue.lastJobId();

    QCOMPARE(printError(*edit->document()), QString());

    expectOneFinishedJob(before);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(CupsQueue::pdfPages(m_pdf), 1);
    QCOMPARE(CupsQueue::pdfText(m_pdf).trimmed(), QString());
}

void PrintTest::secondPrintWhilePrintingIsRefused() {
    // 300 lines fill at least three pages once a line takes more than 2 * 806 / 300, about 5.4
    // points.
    const QString text = numberedLines(300);
    const auto first = textArea(text);
    const auto second = textArea(QStringLiteral("second"));
    QString refusal;
    bool printingMeanwhile = false;
    // Fires while the first job processes events between its pages.
    QTimer::singleShot(0, this, [&] {
        printingMeanwhile = TPrinter::instance().printing();
        // Calls print() again from inside the first call. printError() catches the refusal here,
        // so no exception passes through Qt's event handling.
        refusal = printError(*second->document());
    });
    // Read before both prints, so finding exactly one job later also shows that the refused print
    // left none.
    const int before = m_queue.lastJobId();

    QCOMPARE(printError(*first->document()), QString());

    // True only if the timer fired during the first print, which is what makes the refusal below
    // meaningful.
    QVERIFY(printingMeanwhile);
    QCOMPARE(refusal, QStringLiteral("Printing in progress"));
    QVERIFY(!TPrinter::instance().printing());
    expectOneFinishedJob(before);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(CupsQueue::pdfPages(m_pdf) >= 3);
    QCOMPARE(CupsQueue::pdfText(m_pdf).simplified(), text.simplified());
}

void PrintTest::keepsThePrinterOfTheFirstPrint() {
    const auto edit = textArea(QStringLiteral("printed where the first print went"));
    // Makes sure a printer has been found while the default is still valid, even when this test is
    // run alone.
    QCOMPARE(printError(*edit->document()), QString());
    // From here on the system names a default printer that does not exist.
    qputenv("LPDEST", "tabulix-no-such-printer");
    QVERIFY(QPrinterInfo::defaultPrinter().printerName() != m_queue.name());
    // Read after the first print, so only the second one's job is counted.
    const int before = m_queue.lastJobId();

    QCOMPARE(printError(*edit->document()), QString());

    expectOneFinishedJob(before);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(CupsQueue::pdfText(m_pdf).simplified(),
             QStringLiteral("printed where the first print went"));
}

void PrintTest::textAreaPrintsWhatTheUserTyped() {
    TRichEdit edit;
    setPixelFont(edit, 11, QFont::SansSerif);
    edit.resize(396, 233);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.Lines().Add("Structure of table /data/ORDERS.DBF");
    edit.Lines().Add("Field 1");
    // Typing goes in at the cursor, so it is moved behind the two added lines first.
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, QStringLiteral("checked\tby hand"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, QStringLiteral("second note"));
    const QString text = edit.toPlainText();
    // Confirms that the keys arrived and that Tab was inserted as a character; otherwise the
    // comparison with the PDF could pass without the typed text.
    QVERIFY(text.contains(QStringLiteral("checked\tby hand\nsecond note")));
    const int before = m_queue.lastJobId();

    // Prints through the editor's own method instead of printError(); the helper below then checks
    // that the title given here became the job's name.
    edit.Print(Title);

    expectOneFinishedJob(before);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(CupsQueue::pdfText(m_pdf).simplified(), text.simplified());
}

// Creates the application object before the test object, which the widgets need. The moc output is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(PrintTest)
#include "tst_print.moc"
