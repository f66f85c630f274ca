// What the CUPS scheduler says of a printer before a job goes to it.
// Asked over a connection of our own, so a scheduler that has gone is told from a queue that has.
#include "CupsPrinterState.h"

#include <QLibrary>
#include <QString>

#include <cups/cups.h>

#include <memory>
#include <optional>

namespace {

// Long enough for a scheduler on another machine, short enough for a click to feel answered.
constexpr int ConnectTimeoutMs = 5000;
// printer-state as IPP numbers it: 3 idle, 4 processing, 5 stopped.
constexpr int PrinterStopped = 5;

// The CUPS calls we make. The library is loaded at the first print, by its name in the system's
// folders, not at start: with what it needs (TLS, Kerberos, Avahi and more) it is a third of
// the libraries the program would otherwise load before its window's first frame.
struct CupsCalls {
    decltype(&httpConnect2) connect;
    decltype(&httpClose) close;
    decltype(&cupsServer) server;
    decltype(&ippPort) port;
    decltype(&cupsEncryption) encryption;
    decltype(&cupsGetNamedDest) namedDest;
    decltype(&cupsFreeDests) freeDests;
    decltype(&cupsGetOption) option;
};

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

// Nothing when the library or one of its calls is missing.
const CupsCalls* cups() {
    static const std::optional<CupsCalls> calls = []() -> std::optional<CupsCalls> {
        QLibrary library(QStringLiteral("cups"), 2);
        CupsCalls found{};
        if (!library.load() || !resolve(library, "httpConnect2", found.connect) ||
            !resolve(library, "httpClose", found.close) ||
            !resolve(library, "cupsServer", found.server) ||
            !resolve(library, "ippPort", found.port) ||
            !resolve(library, "cupsEncryption", found.encryption) ||
            !resolve(library, "cupsGetNamedDest", found.namedDest) ||
            !resolve(library, "cupsFreeDests", found.freeDests) ||
            !resolve(library, "cupsGetOption", found.option))
            return std::nullopt;
        return found;
    }();
    return calls ? &*calls : nullptr;
}

struct HttpClose {
    void operator()(http_t* http) const { cups()->close(http); }
};
struct DestFree {
    void operator()(cups_dest_t* dest) const { cups()->freeDests(1, dest); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

Connection connectToScheduler() {
    const CupsCalls* calls = cups();
    if (calls == nullptr)
        return nullptr;
    return Connection(calls->connect(calls->server(), calls->port(), nullptr, AF_UNSPEC,
                                     calls->encryption(), 1, ConnectTimeoutMs, nullptr));
}

QString option(const cups_dest_t& dest, const char* name) {
    return QString::fromUtf8(cups()->option(name, dest.num_options, dest.options));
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
    const std::unique_ptr<cups_dest_t, DestFree> dest(cups()->namedDest(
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
