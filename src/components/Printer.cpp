// The application's printer: the default printer, looked up at the first print of a run.
// Pages are laid out at screen resolution and scaled up, so pixel-sized fonts print as shown.
#include "Printer.h"

#include "AdvisedError.h"
#include "CupsPrinterState.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <stdexcept>

namespace {

// The resolution the text is laid out at: the one the text area's font sizes mean.
constexpr int LayoutDpi = 96;
constexpr double InchesPerMeter = 1 / 0.0254;
// Half a pixel at the layout resolution: more than the layout's rounding, less than any line.
constexpr double EdgeInset = 0.5;

class PrintingFlag {
public:
    explicit PrintingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~PrintingFlag() { m_flag = false; }
    PrintingFlag(const PrintingFlag&) = delete;
    PrintingFlag& operator=(const PrintingFlag&) = delete;

private:
    bool& m_flag;
};

[[noreturn]] void throwInvalidPrinter() {
    throw std::runtime_error("Printer selected is not valid");
}

}  // namespace

TPrinter& TPrinter::instance() {
    static TPrinter printer;
    return printer;
}

TPrinter::TPrinter() = default;
TPrinter::~TPrinter() = default;

QPrinter& TPrinter::printer() {
    if (!m_printer) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            if (!cupsSchedulerAnswers())
                throw std::runtime_error(
                    "No printer can be found: the CUPS scheduler does not answer");
            throw AdvisedError("There is no default printer currently selected",
                               "Choose one in the desktop's printer settings, or with the "
                               "command lpoptions -d and the printer's name");
        }
        m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        // The print plugin must still be there when the printer goes.
        qAddPostRoutine([] { instance().m_printer.reset(); });
    }
    return *m_printer;
}

QString TPrinter::print(const QTextDocument& document, const QString& title) {
    if (m_printing)
        throw std::runtime_error("Printing in progress");
    QPrinter& device = printer();
    // Asked before the job starts: Qt's engine would lose a refusal, and a stopped queue
    // would keep the job waiting.
    if (const QString fault = cupsPrinterFault(device.printerName()); !fault.isEmpty())
        throw std::runtime_error(fault.toStdString());
    // The printer is kept for the run; it may have been deleted since.
    if (!device.isValid() || QPrinterInfo::printerInfo(device.printerName()).isNull())
        throwInvalidPrinter();
    const PrintingFlag printingFlag(m_printing);

    device.setDocName(title);
    device.setFullPage(false);
    // The smallest margins the printer allows: its printable area, nothing added.
    device.setPageMargins(device.pageLayout().minimumMargins(), device.pageLayout().units());
    const QRect area = device.pageRect(QPrinter::DevicePixel).toRect();
    const double scaleX = double(device.logicalDpiX()) / LayoutDpi;
    const double scaleY = double(device.logicalDpiY()) / LayoutDpi;
    if (area.isEmpty() || scaleX <= 0 || scaleY <= 0)
        throwInvalidPrinter();
    const QSizeF pageSize(area.width() / scaleX, area.height() / scaleY);

    // The text area's own layout neither pages nor prints; a copy laid out on pages does.
    QImage layoutDevice(1, 1, QImage::Format_Mono);
    layoutDevice.setDotsPerMeterX(qRound(LayoutDpi * InchesPerMeter));
    layoutDevice.setDotsPerMeterY(qRound(LayoutDpi * InchesPerMeter));
    const std::unique_ptr<QTextDocument> pages(document.clone());
    pages->documentLayout()->setPaintDevice(&layoutDevice);
    pages->setDocumentMargin(0);
    pages->setUseDesignMetrics(true);
    QTextOption option = pages->defaultTextOption();
    if (option.wrapMode() == QTextOption::NoWrap || option.wrapMode() == QTextOption::ManualWrap)
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    pages->setDefaultTextOption(option);
    pages->setPageSize(pageSize);
    const int pageCount = pages->pageCount();

    QPainter painter;
    if (!painter.begin(&device))
        throwInvalidPrinter();
    painter.scale(scaleX, scaleY);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);  // paper is white whatever the theme
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0 && !device.newPage()) {
            // Drop the half-made job. Qt's CUPS engine cannot: it hands over its spool file
            // when the painter ends, whatever it holds.
            device.abort();
            painter.end();
            throwInvalidPrinter();
        }
        const QRectF view(QPointF(0, page * pageSize.height()), pageSize);
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        // A line the layout moved to the next page starts right on this page's bottom edge;
        // a clip that touches it would draw it here as well, hidden but there.
        context.clip = view.adjusted(0, EdgeInset, 0, -EdgeInset);
        pages->documentLayout()->draw(&painter, context);
        painter.restore();
        // Keep the windows alive while the job is spooled.
        QCoreApplication::processEvents();
    }
    if (!painter.end())
        throwInvalidPrinter();
    // CUPS takes the job only here, and Qt tells little of how that went.
    if (device.printerState() == QPrinter::Error || device.printerState() == QPrinter::Aborted)
        throwInvalidPrinter();
    return device.printerName();
}
