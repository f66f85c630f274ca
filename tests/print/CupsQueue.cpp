// A CUPS queue as the print tests see it: its jobs, read back over IPP, and the PDF it writes.
#include "CupsQueue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>

#include <signal.h>

namespace {

constexpr int CommandTimeoutMs = 30'000;
constexpr int JobTimeoutMs = 60'000;
constexpr int SchedulerTimeoutMs = 15'000;

}  // namespace

QString CupsQueue::run(const QString& program, const QStringList& arguments, QString* error) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LPDEST"));
    environment.remove(QStringLiteral("PRINTER"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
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

bool CupsQueue::schedulerAnswers() {
    return run(QStringLiteral("lpstat"), {QStringLiteral("-r")})
        .contains(QLatin1String("scheduler is running"));
}

QStringList CupsQueue::stopScheduler(QString* error) {
    // The scheduler that answers is the oldest: its children are filters and backends.
    const pid_t pid =
        run(QStringLiteral("pgrep"),
            {QStringLiteral("-o"), QStringLiteral("-x"), QStringLiteral("cupsd")}, error)
            .trimmed()
            .toInt();
    if (pid <= 0) {
        *error = QStringLiteral("no cupsd process to stop");
        return {};
    }
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) {
        *error = cmdline.fileName() + QStringLiteral(": ") + cmdline.errorString();
        return {};
    }
    QStringList command;
    const QList<QByteArray> words = cmdline.readAll().split('\0');
    for (const QByteArray& word : words)
        if (!word.isEmpty())
            command << QString::fromLocal8Bit(word);
    if (command.isEmpty() || ::kill(pid, SIGTERM) != 0) {
        *error = QStringLiteral("cannot stop cupsd %1").arg(pid);
        return {};
    }
    const QDeadlineTimer deadline(SchedulerTimeoutMs);
    while (::kill(pid, 0) == 0 && !deadline.hasExpired()) QThread::msleep(50);
    if (::kill(pid, 0) == 0) {
        *error = QStringLiteral("cupsd %1 did not stop").arg(pid);
        return {};
    }
    error->clear();
    return command;
}

bool CupsQueue::startScheduler(const QStringList& command, QString* error) {
    if (command.isEmpty()) {
        *error = QStringLiteral("no command line to start cupsd with");
        return false;
    }
    // The scheduler's own run folder goes with a reboot; the setup script makes it too.
    QDir().mkpath(QStringLiteral("/run/cups"));
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached: a scheduler started in the foreground would otherwise hold the test.
    if (!process.startDetached()) {
        *error = command.join(u' ') + QStringLiteral(": ") + process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(SchedulerTimeoutMs);
    while (!schedulerAnswers()) {
        if (deadline.hasExpired()) {
            *error = command.join(u' ') + QStringLiteral(": the scheduler does not answer");
            return false;
        }
        QThread::msleep(100);
    }
    error->clear();
    return true;
}

QString CupsQueue::systemDefault() {
    static const QRegularExpression line(QStringLiteral("^system default destination: (\\S+)"),
                                         QRegularExpression::MultilineOption);
    return line.match(run(QStringLiteral("lpstat"), {QStringLiteral("-d")})).captured(1);
}

QList<PrintJob> CupsQueue::allJobs() {
    // One CSV row per job: job-id,job-name,job-state.
    const QString csv =
        run(QStringLiteral("ipptool"), {QStringLiteral("-c"), QStringLiteral("ipp://localhost/"),
                                        QStringLiteral(TABULIX_GET_JOBS_TEST)});
    QList<PrintJob> jobs;
    const QStringList rows = csv.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& row : rows) {
        const QStringList cells = row.split(u',');
        bool number = false;
        const int id = cells.value(0).toInt(&number);
        if (number && cells.size() == 3)
            jobs.append({id, cells[1], cells[2]});
    }
    std::sort(jobs.begin(), jobs.end(),
              [](const PrintJob& a, const PrintJob& b) { return a.id < b.id; });
    return jobs;
}

QList<PrintJob> CupsQueue::jobsAfter(int lastId) {
    QList<PrintJob> jobs = allJobs();
    jobs.removeIf([lastId](const PrintJob& job) { return job.id <= lastId; });
    return jobs;
}

int CupsQueue::lastJobId() {
    const QList<PrintJob> jobs = allJobs();
    return jobs.isEmpty() ? 0 : jobs.last().id;
}

QString CupsQueue::waitForJob(int id) {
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
    return state;
}

QString CupsQueue::outputFile() const {
    // "device for NAME: URI"; lpstat shows a file: URI without its scheme.
    QString uri = run(QStringLiteral("lpstat"), {QStringLiteral("-v"), m_name}).trimmed();
    uri = uri.mid(uri.indexOf(QLatin1String(": ")) + 2);
    if (uri.startsWith(QLatin1String("file:")))
        uri = uri.mid(5);
    if (!uri.startsWith(u'/') || uri.contains(QLatin1String(":/")))
        return {};
    while (uri.startsWith(QLatin1String("//"))) uri.remove(0, 1);
    return uri;
}

QString CupsQueue::pdfText(const QString& file) {
    // Compatibility forms undo the ligatures the PDF writer made.
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")})
        .normalized(QString::NormalizationForm_KC);
}

int CupsQueue::pdfPages(const QString& file) {
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(run(QStringLiteral("pdfinfo"), {file}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QList<PdfWord> CupsQueue::pdfWords(const QString& file) {
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")}));
    QList<PdfWord> words;
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const QXmlStreamAttributes box = xml.attributes();
            PdfWord word;
            word.page = page;
            word.left = box.value(QLatin1String("xMin")).toDouble();
            word.top = box.value(QLatin1String("yMin")).toDouble();
            word.right = box.value(QLatin1String("xMax")).toDouble();
            word.bottom = box.value(QLatin1String("yMax")).toDouble();
            word.text = xml.readElementText().normalized(QString::NormalizationForm_KC);
            words.append(word);
        }
    }
    return words;
}
