// A CUPS scheduler of the print tests' own, its PDF queue, its jobs read back over IPP, and the
// PDF it writes.
#include "CupsQueue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/un.h>

namespace {

// Limit for a single command-line tool. The two below limit whole polling loops, which run such
// tools repeatedly.
constexpr int CommandTimeoutMs = 30'000;
constexpr int JobTimeoutMs = 60'000;
constexpr int SchedulerTimeoutMs = 15'000;
const QString DefaultQueue = QStringLiteral("tabulix-pdf");

// Looks along PATH first, so a scheduler put there by the user wins, then in the system folders.
// The result is empty when neither has it, which unavailable() turns into a message.
QString cupsd() {
    // An administrator's program: not on every user's PATH.
    QString program = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return program;
}

// Returns an empty string on success and otherwise the reason, as the other methods that report
// errors here do. The text is encoded the way file names are, so that the paths written into it
// match the bytes on disk.
QString writeFile(const QString& path, const QString& text) {
    const QByteArray bytes = QFile::encodeName(text);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return path + QStringLiteral(": ") + file.errorString();
    return {};
}

}  // namespace

CupsQueue::CupsQueue() : m_folder(QDir::tempPath() + QStringLiteral("/tabulix-cups-XXXXXX")) {}

// The scheduler must end before the members are destroyed, as it works inside the temporary
// folder.
CupsQueue::~CupsQueue() {
    stopScheduler();
}

QString CupsQueue::unavailable() {
    if (cupsd().isEmpty())
        return QStringLiteral("cupsd is missing: scripts/install-deps.sh installs it");
    return {};
}

// Needs m_socket to be set already, because the Listen line is built from it. It also makes the
// socket folder, whose permissions start() narrows afterwards.
QString CupsQueue::writeConfiguration() {
    // mkpath makes the folders in between too, so "spool/tmp" gives both the spool and its
    // temporary folder.
    for (const char* folder : {"etc", "spool/tmp", "cache", "state", "log", "out", "socket"}) {
        if (!QDir(m_folder.path()).mkpath(QLatin1String(folder)))
            return QStringLiteral("cannot make ") + filePath(QLatin1String(folder));
    }
    // Everything the scheduler keeps or writes stays in the folder. Its administrators' group
    // must exist (Debian's default, lpadmin, need not).
    const QString files = QStringLiteral(
                              "ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                              "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                              "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                              "Printcap %1/printcap\nFileDevice Yes\nSystemGroup root\n")
                              .arg(m_folder.path());
    // Reached only through its socket: no network, no sharing, no web pages, and no password
    // to change its queues, so the tests need not run as root.
    const QString scheduler =
        QStringLiteral(
            "Listen %1\nBrowsing No\nWebInterface No\nLogLevel warn\n"
            "DefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n")
            .arg(m_socket);
    if (QString error = writeFile(filePath(QStringLiteral("etc/cups-files.conf")), files);
        !error.isEmpty())
        return error;
    return writeFile(filePath(QStringLiteral("etc/cupsd.conf")), scheduler);
}

// The order matters: the socket's path goes into the configuration, the configuration must exist
// before the scheduler starts, the environment must name the server before a tool asks it, and a
// queue must exist before it can be the default. The first error ends the sequence and is
// returned.
QString CupsQueue::start() {
    if (!m_folder.isValid())
        return QStringLiteral("cannot make a temporary folder: ") + m_folder.errorString();
    m_socket = filePath(QStringLiteral("socket/cups.sock"));
    // A socket address holds its path in a fixed array that must also take the closing zero, so a
    // path of exactly that size is already too long. The length is counted in encoded bytes, not
    // in characters.
    if (QFile::encodeName(m_socket).size() >= int(sizeof(sockaddr_un::sun_path)))
        return m_socket + QStringLiteral(": too long for a socket's name (set TMPDIR)");
    // Run as root, the scheduler starts its filters as an unprivileged user; they must reach the
    // spool below.
    QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::ExeOther);
    if (QString error = writeConfiguration(); !error.isEmpty())
        return error;
    // The scheduler takes any request on its socket and may write files as root (FileDevice):
    // only the user running the tests may reach it.
    QFile::setPermissions(filePath(QStringLiteral("socket")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // libcups, and Qt through it, ask the server CUPS_SERVER names. A personal or system-wide
    // default printer (lpoptions in HOME or in the system's configuration) would win over this
    // server's default, so both point into the folder too.
    qputenv("CUPS_SERVER", QFile::encodeName(m_socket));
    // These changes apply to the whole process and are not undone, so printing by the test itself
    // and the tools started by run() reach the same server.
    qputenv("CUPS_SERVERROOT", QFile::encodeName(filePath(QStringLiteral("etc"))));
    qputenv("HOME", QFile::encodeName(m_folder.path()));
    // Either variable would name a destination that takes precedence over the server's default
    // queue.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");

    // Comes after the environment is set, because the wait inside asks the server with lpstat.
    if (QString error = startScheduler(); !error.isEmpty())
        return error;
    m_name = DefaultQueue;
    m_pdf = filePath(QStringLiteral("out/%1.pdf").arg(m_name));
    if (QString error = addQueue(m_name, m_pdf); !error.isEmpty())
        return error;
    return setDefault(m_name);
}

// Makes this queue the default on the private server. The environment set by start() is what
// directs lpadmin there.
QString CupsQueue::setDefault(const QString& queue) {
    QString error;
    run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queue}, &error);
    return error;
}

// Does nothing when the scheduler is already up. It can be called again after stopScheduler(), as
// the configuration and the spool stay in the folder. It returns only when the scheduler answers,
// so a caller can use the queues at once.
QString CupsQueue::startScheduler() {
    if (m_scheduler.state() != QProcess::NotRunning)
        return {};
    const QString configuration = filePath(QStringLiteral("etc"));
    // With -f the scheduler stays in the foreground. Otherwise it would detach, and m_scheduler
    // would see its child end and could neither watch nor stop the real one.
    m_scheduler.setProgram(cupsd());
    m_scheduler.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                              configuration + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                              configuration + QStringLiteral("/cups-files.conf")});
    // Appending keeps the output of an earlier start when the scheduler is restarted. Both streams
    // share one file.
    m_scheduler.setStandardOutputFile(filePath(QStringLiteral("log/cupsd.out")), QIODevice::Append);
    m_scheduler.setStandardErrorFile(filePath(QStringLiteral("log/cupsd.out")), QIODevice::Append);
    // A test that crashes or is killed takes its scheduler with it.
    m_scheduler.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The signal asked for above is tied to the thread that starts the child: when that thread
    // ends, Linux sends it even if the process lives on.
    m_scheduler.start();
    if (!m_scheduler.waitForStarted())
        return m_scheduler.program() + QStringLiteral(": ") + m_scheduler.errorString();

    // A started process is not yet a listening one, so lpstat is asked until it says so. The
    // phrase it is searched for is English, which holds because run() fixes the locale.
    const QDeadlineTimer deadline(SchedulerTimeoutMs);
    while (!run(QStringLiteral("lpstat"), {QStringLiteral("-r")})
                .contains(QLatin1String("scheduler is running"))) {
        // A scheduler that has already exited is reported at once, without waiting for the
        // deadline. Its own log gives the reason, for example a setting it refused.
        if (m_scheduler.state() != QProcess::Running || deadline.hasExpired()) {
            QFile log(filePath(QStringLiteral("log/error_log")));
            log.open(QIODevice::ReadOnly);
            return QStringLiteral("the private CUPS scheduler does not answer: ") +
                   QString::fromUtf8(log.readAll()).trimmed();
        }
        QThread::msleep(50);
    }
    return {};
}

// Asks the scheduler to end and kills it only after the timeout. The kill is reported as an error,
// although the scheduler is gone by then.
QString CupsQueue::stopScheduler() {
    if (m_scheduler.state() == QProcess::NotRunning)
        return {};
    m_scheduler.terminate();
    if (!m_scheduler.waitForFinished(SchedulerTimeoutMs)) {
        m_scheduler.kill();
        m_scheduler.waitForFinished();
        return QStringLiteral("the private CUPS scheduler did not stop; killed it");
    }
    return {};
}

// Makes a queue whose device is a plain file, which the scheduler accepts because of FileDevice in
// its configuration. With abort-job a job that fails ends as aborted; it does not stay in the
// queue or stop it, so waitForJob() gets a final state.
QString CupsQueue::addQueue(const QString& queue, const QString& pdf) {
    QString error;
    // lpadmin warns that PPD drivers are deprecated; its output matters only when it fails.
    run(QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), queue, QStringLiteral("-v"), QStringLiteral("file://") + pdf,
         QStringLiteral("-P"), QStringLiteral(TABULIX_PDF_PRINTER_PPD), QStringLiteral("-o"),
         QStringLiteral("printer-error-policy=abort-job")},
        &error);
    // lpadmin leaves a new queue stopped and refusing jobs: cupsenable lets it print and
    // cupsaccept lets it take jobs. Each step runs only if the one before succeeded, so the first
    // error is the one returned.
    if (error.isEmpty())
        error = queueCommand(QStringLiteral("cupsenable"), queue);
    if (error.isEmpty())
        error = queueCommand(QStringLiteral("cupsaccept"), queue);
    return error;
}

QString CupsQueue::removeQueue(const QString& queue) {
    QString error;
    run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}, &error);
    return error;
}

// For the tools that take the queue's name as their only argument.
QString CupsQueue::queueCommand(const QString& command, const QString& queue) {
    QString error;
    run(command, {queue}, &error);
    return error;
}

// Runs a tool to its end and returns its standard output, or an empty string if it failed. Callers
// that pass no error pointer cannot tell a failure from empty output; those that pass one get it
// cleared on success.
QString CupsQueue::run(const QString& program, const QStringList& arguments, QString* error) {
    QProcess process;
    // The environment is read at each call, so it includes what start() has set for CUPS since.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LPDEST"));
    environment.remove(QStringLiteral("PRINTER"));
    // Fixes the language of messages that are compared as text, such as lpstat's, and keeps the
    // output in UTF-8, as which it is decoded below.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // False both when the tool could not be started and when it ran out of time; the exit status
    // and code count only after a real finish.
    const bool finished = process.waitForFinished(CommandTimeoutMs);
    const bool ok =
        finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (error)
        *error = ok ? QString()
                    : program + u' ' + arguments.join(u' ') + QStringLiteral(": ") +
                          QString::fromUtf8(process.readAllStandardError()).trimmed() +
                          process.errorString();
    return ok ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

// Asks the scheduler anew at each call. When ipptool fails, its output is empty and so is the
// list.
QList<PrintJob> CupsQueue::allJobs() const {
    // ipptool reaches a local socket by its path, percent-encoded, as the URI's host.
    const QString server =
        QStringLiteral("ipp://%1/").arg(QString::fromLatin1(QUrl::toPercentEncoding(m_socket)));
    // One CSV row per job: job-id,job-name,job-state.
    const QString csv = run(QStringLiteral("ipptool"),
                            {QStringLiteral("-c"), server, QStringLiteral(TABULIX_GET_JOBS_TEST)});
    QList<PrintJob> jobs;
    const QStringList rows = csv.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& row : rows) {
        const QStringList cells = row.split(u',');
        bool number = false;
        // The CSV's heading row has a word in its first cell, so the conversion fails and the row
        // is skipped.
        const int id = cells.value(0).toInt(&number);
        if (number && cells.size() == 3)
            jobs.append({id, cells[1], cells[2]});
    }
    // Ascending ids are what lastJobId() relies on when it takes the last entry, and they give
    // jobsAfter() its order.
    std::sort(jobs.begin(), jobs.end(),
              [](const PrintJob& a, const PrintJob& b) { return a.id < b.id; });
    return jobs;
}

// Pairs with lastJobId(): note the last id before printing, then ask for what came after it. With
// 4 noted, jobs 5 and 6 are returned and 4 is not.
QList<PrintJob> CupsQueue::jobsAfter(int lastId) const {
    QList<PrintJob> jobs = allJobs();
    jobs.removeIf([lastId](const PrintJob& job) { return job.id <= lastId; });
    return jobs;
}

// 0 stands for no jobs yet. Job ids are positive, so jobsAfter(0) then returns all of them.
int CupsQueue::lastJobId() const {
    const QList<PrintJob> jobs = allJobs();
    return jobs.isEmpty() ? 0 : jobs.last().id;
}

// Polls until the job leaves the states listed below and returns the state it ended in, such as
// completed or aborted. A job that is not in the list gives "unknown" at once, so the id should
// come from a job already seen.
QString CupsQueue::waitForJob(int id) const {
    static const QStringList pending{QStringLiteral("pending"), QStringLiteral("pending-held"),
                                     QStringLiteral("processing"),
                                     QStringLiteral("processing-stopped")};
    const QDeadlineTimer deadline(JobTimeoutMs);
    QString state;
    do {
        const QList<PrintJob> jobs = allJobs();
        const auto job =
            std::find_if(jobs.begin(), jobs.end(), [id](const PrintJob& j) { return j.id == id; });
        state = job == jobs.end() ? QStringLiteral("unknown") : job->state;
        if (!pending.contains(state))
            return state;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    // At the deadline the last waiting state is returned, for example "processing", so the caller
    // can see where the job got stuck.
    return state;
}

// The final dash sends the text to standard output, where run() picks it up. A file that cannot be
// read gives an empty text.
QString CupsQueue::pdfText(const QString& file) {
    // Compatibility forms undo the ligatures the PDF writer made.
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")})
        .normalized(QString::NormalizationForm_KC);
}

// Takes the number from pdfinfo's "Pages:" line; the multiline option lets the pattern match at
// the start of any line. Returns -1 when there is no such line, also when pdfinfo fails, so that
// an unreadable file differs from a count.
int CupsQueue::pdfPages(const QString& file) {
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(run(QStringLiteral("pdfinfo"), {file}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Reads the XHTML that pdftotext writes with -bbox, where each page element holds its words with
// their boxes. The loop also ends at an XML error and then returns the words read so far.
QList<PdfWord> CupsQueue::pdfWords(const QString& file) {
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}));
    QList<PdfWord> words;
    // Raised at each page element, so the first page is 1 and a page without words still counts.
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            // The attributes must be taken before the text: readElementText() moves the reader on
            // to the closing tag, which has none.
            const QXmlStreamAttributes box = xml.attributes();
            PdfWord word;
            word.page = page;
            word.left = box.value(QLatin1String("xMin")).toDouble();
            word.top = box.value(QLatin1String("yMin")).toDouble();
            word.right = box.value(QLatin1String("xMax")).toDouble();
            word.bottom = box.value(QLatin1String("yMax")).toDouble();
            // The same normalization as in pdfText(), so that a word with a ligature compares
            // equal to plain letters.
            word.text = xml.readElementText().normalized(QString::NormalizationForm_KC);
            words.append(word);
        }
    }
    return words;
}
