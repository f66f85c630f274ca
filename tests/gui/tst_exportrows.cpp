// "Export Rows...": the save dialog's types, the file made new (the companion's bytes for the
// same table and form), what is seen and heard, and nothing left behind by a cancel or failure.
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "DbfBuilder.h"
#include "ExportFileDialog.h"
#include "FileListBox.h"
#include "GuiTestSupport.h"
#include "PromptAnswerer.h"

namespace {

const QKeySequence ExportKey("Ctrl+E");

// Answers the export's save dialog with a file name, in the file type given; counts the
// dialogs and the file types they offered.
class SaveAnswerer : public QObject {
public:
    SaveAnswerer(QString fileName, QString fileType)
        : m_fileName(std::move(fileName)), m_fileType(std::move(fileType)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->objectName() != QLatin1String("ExportFileDialog"))
                return;
            ++dialogs;
            fileTypes = dialog->nameFilters();
            suggested = dialog->selectedFiles().value(0);
            if (m_fileName.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectNameFilter(m_fileType);
            // Typed, as the user would: the whole path in the name field.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setText(m_fileName);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        m_timer.start(10);
    }
    int dialogs = 0;
    QStringList fileTypes;
    QString suggested;

private:
    QTimer m_timer;
    QString m_fileName;
    QString m_fileType;
};

// The program started, one table selected in its list, its text area holding "kept".
struct ProgramWithTable {
    explicit ProgramWithTable(const QString& table) {
        clickItem(*files, itemNamed(*files, table));
        richEdit->setPlainText("kept");
    }
    // Chooses Export Rows by its key; the dialog is answered by a SaveAnswerer.
    void exportRows() { QTest::keySequence(files, ExportKey); }

    StartedProgram program;
    ErrorRecorder errors;
    TFileListBox* files = program.find<TFileListBox>("FileList1");
    QPlainTextEdit* richEdit = program.find<QPlainTextEdit>("RichEdit1");
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the companion writes for the table in that form, into a file of its own.
QByteArray companionExport(const QString& format, const QString& table, const QString& folder) {
    const QString output = folder + "/companion." + format;
    // CSV and Parquet: a folder of files, one per table.
    const bool folderOfFiles = format == "csv" || format == "parquet";
    if (folderOfFiles && !QDir().mkdir(output))
        return {};
    QProcess companion;
    companion.start(QStringLiteral(TABULIX_REPORT_COMMAND),
                    {"--export=" + format, "--output=" + output, "--", table});
    if (!companion.waitForFinished(30000))
        return {};
    if (folderOfFiles) {
        const QDir files(output);
        return readAll(files.filePath(files.entryList({"*." + format}, QDir::Files).value(0)));
    }
    return readAll(output);
}

// Every name in the folder, hidden ones too: a temporary file left behind shows.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

}  // namespace

Q_DECLARE_METATYPE(ExportFormat)

class ExportRowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_tables.isValid());
        const std::string folder = QFile::encodeName(m_tables.path()).toStdString();
        DbfBuilder customer;
        customer.field("NAME", 'C', 12).field("AMOUNT", 'N', 10, 2).field("SINCE", 'D', 8);
        // NAME (12), AMOUNT (10), SINCE (8); the last record blank: nulls.
        customer.addRecord("Smith            12.5020240102")
            .addRecord("O'Brien, \"J\"     -3.0019991231")
            .addRecord("");
        customer.writeTo(folder + "/CUSTOMER.DBF");
        // A number that is none: written as null, and said.
        DbfBuilder().field("AMOUNT", 'N', 6, 2).addRecord(" 8O.00").addRecord("  1.00").writeTo(
            folder + "/LOST.DBF");
        DbfBuilder many;
        many.field("N", 'N', 5);
        for (int record = 0; record < 12345; ++record) many.addRecord("    1");
        many.writeTo(folder + "/MANY.DBF");
        DbfBuilder().field("A", 'C', 1).writeTo(folder + "/EMPTY.DBF");
    }
    void init() {
        m_output = std::make_unique<QTemporaryDir>();
        QVERIFY(m_output->isValid());
        QVERIFY(QDir::setCurrent(m_tables.path()));
    }
    void cleanup() { QDir::setCurrent(QDir::tempPath()); }

    // Each form, whether the name says it or only the file type does: the companion's bytes,
    // the news in the text area's first line and for a screen reader.
    void eachFormWritesTheCompanionsFile_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("news");
        QTest::newRow("PostgreSQL") << "CUSTOMER.DBF" << "customer.sql" << "PostgreSQL script (*.sql)"
                                    << "postgresql" << "3 rows of CUSTOMER.DBF written to customer.sql";
        QTest::newRow("SQLite") << "CUSTOMER.DBF" << "customer.sqlite" << "SQLite database (*.sqlite)"
                                << "sqlite" << "3 rows of CUSTOMER.DBF written to customer.sqlite";
        QTest::newRow("CSV") << "CUSTOMER.DBF" << "customer.csv" << "CSV file (*.csv)"
                             << "csv" << "3 rows of CUSTOMER.DBF written to customer.csv";
        QTest::newRow("Parquet") << "CUSTOMER.DBF" << "customer.parquet" << "Parquet file (*.parquet)"
                                 << "parquet" << "3 rows of CUSTOMER.DBF written to customer.parquet";
        // The name's own extension decides over the type left chosen.
        QTest::newRow("CSV by its name") << "CUSTOMER.DBF" << "out.csv" << "PostgreSQL script (*.sql)"
                                         << "csv" << "3 rows of CUSTOMER.DBF written to out.csv";
        QTest::newRow("thousands") << "MANY.DBF" << "many.csv" << "CSV file (*.csv)" << "csv"
                                   << "12,345 rows of MANY.DBF written to many.csv";
        QTest::newRow("lost value") << "LOST.DBF" << "lost.csv" << "CSV file (*.csv)" << "csv"
                                    << "2 rows of LOST.DBF written to lost.csv; 1 value lost, "
                                       "written as null";
        QTest::newRow("no rows") << "EMPTY.DBF" << "empty.sqlite" << "SQLite database (*.sqlite)"
                                 << "sqlite" << "0 rows of EMPTY.DBF written to empty.sqlite";
    }
    void eachFormWritesTheCompanionsFile() {
        QFETCH(QString, table);
        QFETCH(QString, fileName);
        QFETCH(QString, fileType);
        QFETCH(QString, format);
        QFETCH(QString, news);
        ProgramWithTable window(table);
        auto& [program, errors, files, richEdit] = window;
        SaveAnswerer answerer(m_output->filePath(fileName), fileType);
        window.exportRows();
        QCOMPARE(answerer.dialogs, 1);
        QCOMPARE(answerer.fileTypes,
                 (QStringList{"PostgreSQL script (*.sql)", "SQLite database (*.sqlite)",
                              "CSV file (*.csv)", "Parquet file (*.parquet)"}));
        // Beside the table, named after it, in the first type.
        QCOMPARE(QFileInfo(answerer.suggested).fileName(),
                 QFileInfo(table).completeBaseName().toLower() + ".sql");

        QWidget* status = program.find<QWidget>("SpokenStatus");
        QTRY_COMPARE_WITH_TIMEOUT(status->accessibleName(), news, 30000);
        QCOMPARE(errors.messages, QStringList());
        QCOMPARE(richEdit->toPlainText().section('\n', 0, 0), news);
        QCOMPARE(folderEntries(m_output->path()), QStringList{fileName});
        QTemporaryDir companion;
        const QByteArray expected =
            companionExport(format, m_tables.filePath(table), companion.path());
        QVERIFY(!expected.isEmpty());
        QCOMPARE(readAll(m_output->filePath(fileName)), expected);
    }

    // The lost value's report follows the news, in the check's words.
    void lostValuesAreShown() {
        ProgramWithTable window("LOST.DBF");
        auto& [program, errors, files, richEdit] = window;
        SaveAnswerer answerer(m_output->filePath("lost.csv"), "CSV file (*.csv)");
        window.exportRows();
        QTRY_VERIFY_WITH_TIMEOUT(richEdit->toPlainText().contains("bad-number (1)"), 30000);
        QVERIFY2(richEdit->toPlainText().contains("record 1, column AMOUNT [ 8O.00]"),
                 qPrintable(richEdit->toPlainText()));
    }

    // A file of the chosen name is never replaced, and a cancelled dialog does nothing.
    void anExistingFileIsKept_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        QTest::newRow("exists") << "customer.csv" << "exists already";
        QTest::newRow("dialog cancelled") << "" << "";
    }
    void anExistingFileIsKept() {
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        writeFile(m_output->filePath("customer.csv"), "mine");
        ProgramWithTable window("CUSTOMER.DBF");
        auto& [program, errors, files, richEdit] = window;
        SaveAnswerer answerer(fileName.isEmpty() ? QString() : m_output->filePath(fileName),
                              "CSV file (*.csv)");
        window.exportRows();
        QCOMPARE(answerer.dialogs, 1);
        if (message.isEmpty()) {
            QTest::qWait(200);
            QCOMPARE(errors.messages, QStringList());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(errors.messages.size(), 1, 30000);
            QVERIFY2(errors.messages[0].contains(message), qPrintable(errors.messages[0]));
        }
        QTRY_VERIFY(!program.form1->background().running());
        QCOMPARE(readAll(m_output->filePath("customer.csv")), QByteArray("mine"));
        QCOMPARE(folderEntries(m_output->path()), QStringList{"customer.csv"});
        QCOMPARE(richEdit->toPlainText(), QStringLiteral("kept"));
    }

    // Cancelled at once, or after the file got its name: nothing stays, and that is said.
    void aCancelledExportLeavesNothing_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<bool>("afterTheWork");
        for (const bool late : {false, true}) {
            const char* when = late ? "after the work" : "at once";
            QTest::addRow("CSV, %s", when) << "many.csv" << "CSV file (*.csv)" << late;
            QTest::addRow("SQLite, %s", when) << "many.sqlite" << "SQLite database (*.sqlite)" << late;
        }
    }
    void aCancelledExportLeavesNothing() {
        QFETCH(QString, fileName);
        QFETCH(QString, fileType);
        QFETCH(bool, afterTheWork);
        ProgramWithTable window("MANY.DBF");
        auto& [program, errors, files, richEdit] = window;
        BackgroundWork& background = program.form1->background();
        QSignalSpy cancelled(&background, &BackgroundWork::cancelled);
        SaveAnswerer answerer(m_output->filePath(fileName), fileType);
        window.exportRows();
        QVERIFY(background.running());
        if (afterTheWork) {
            // Waited for without taking events, so the window has not yet heard that the
            // work ended when Cancel comes.
            QDeadlineTimer deadline(30000);
            while (!QFile::exists(m_output->filePath(fileName)) && !deadline.hasExpired())
                QThread::msleep(1);
            QVERIFY(QFile::exists(m_output->filePath(fileName)));
        }
        background.cancel();
        QTRY_COMPARE_WITH_TIMEOUT(cancelled.size(), 1, 30000);
        QCOMPARE(folderEntries(m_output->path()), QStringList());
        QCOMPARE(richEdit->toPlainText(), QStringLiteral("kept"));
        QTRY_COMPARE(program.find<QWidget>("SpokenStatus")->accessibleName(),
                     QStringLiteral("Export cancelled; no file was written"));
        QCOMPARE(errors.messages, QStringList());
    }

    // An encrypted table's password is asked once, and its rows are deciphered with it.
    void anEncryptedTableAsksItsPasswordOnce() {
#ifdef TABULIX_CORPUS
        const QString table = TABULIX_CORPUS "/px/made/pxl_encrypted_v7_secret.db";
        if (!QFile::exists(table))
            QSKIP("the encrypted sample table is not in the real tables' folder");
        QVERIFY(QFile::copy(table, m_output->filePath("SECRET.DB")));
        QVERIFY(QDir::setCurrent(m_output->path()));
        ProgramWithTable window("SECRET.DB");
        auto& [program, errors, files, richEdit] = window;
        PromptAnswerer password({"secret"});
        SaveAnswerer answerer(m_output->filePath("secret.csv"), "CSV file (*.csv)");
        window.exportRows();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_output->filePath("secret.csv")), 30000);
        QTRY_VERIFY(!program.form1->background().running());
        QCOMPARE(errors.messages, QStringList());
        QCOMPARE(password.prompts, 1);
        const QByteArray csv = readAll(m_output->filePath("secret.csv"));
        QVERIFY2(csv.contains("100000,row0,12.5"), csv.constData());
#else
        QSKIP("no sample corpus");
#endif
    }

    void theFormFollowsTheNameElseTheType_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<ExportFormat>("chosen");
        QTest::addColumn<ExportFormat>("format");
        QTest::newRow("name says CSV") << "a.CSV" << ExportFormat::Sqlite << ExportFormat::Csv;
        QTest::newRow("name says Parquet") << "a.b.parquet" << ExportFormat::Csv << ExportFormat::Parquet;
        QTest::newRow("unknown extension") << "a.db" << ExportFormat::Sqlite << ExportFormat::Sqlite;
        QTest::newRow("none") << "orders" << ExportFormat::PostgreSql << ExportFormat::PostgreSql;
        QTest::newRow("dot folder") << "x.csv/orders" << ExportFormat::Sqlite << ExportFormat::Sqlite;
    }
    void theFormFollowsTheNameElseTheType() {
        QFETCH(QString, fileName);
        QFETCH(ExportFormat, chosen);
        QFETCH(ExportFormat, format);
        QCOMPARE(exportFormatOf(fileName, chosen), format);
    }

private:
    QTemporaryDir m_tables;
    std::unique_ptr<QTemporaryDir> m_output;
};

QTEST_MAIN(ExportRowsTest)
#include "tst_exportrows.moc"
