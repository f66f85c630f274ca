// What the CUPS scheduler says of a printer before a job goes to it.
// Asked over a connection of our own, so a scheduler that has gone is told from a queue that has.
#include "CupsPrinterState.h"

#include <QString>

#include <cups/cups.h>

#include <memory>

namespace {

// Long enough for a scheduler on another machine, short enough for a click to feel answered.
constexpr int ConnectTimeoutMs = 5000;
// printer-state as IPP numbers it: 3 idle, 4 processing, 5 stopped.
constexpr int PrinterStopped = 5;

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

Connection connectToScheduler() {
    return Connection(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                   ConnectTimeoutMs, nullptr));
}

QString option(const cups_dest_t& dest, const char* name) {
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

}  // namespace

bool cupsSchedulerAnswers() {
    return connectToScheduler() != nullptr;
}

QString cupsPrinterFault(const QString& printerName) {
    const Connection http = connectToScheduler();
    if (!http)
        return QStringLiteral("Printer %1 cannot be reached: the CUPS scheduler does not answer")
            .arg(printerName);
    // Qt names an instance of a queue "queue/instance".
    const QByteArray queue = printerName.section(u'/', 0, 0).toUtf8();
    const QByteArray instance = printerName.section(u'/', 1).toUtf8();
    const std::unique_ptr<cups_dest_t, DestFree> dest(cupsGetNamedDest(
        http.get(), queue.constData(), instance.isEmpty() ? nullptr : instance.constData()));
    if (!dest)
        return QStringLiteral("Printer selected is not valid");
    // A stopped queue would hold the job until someone starts it again.
    if (option(*dest, "printer-state").toInt() == PrinterStopped)
        return QStringLiteral("Printer %1 is stopped").arg(printerName);
    if (option(*dest, "printer-is-accepting-jobs") == QLatin1String("false"))
        return QStringLiteral("Printer %1 is not accepting jobs").arg(printerName);
    return {};
}
