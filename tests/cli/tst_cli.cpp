// tabulix-report on tables named one by one: arguments, exit status, what goes to which stream.
#include <QtTest>

#include <QTemporaryDir>

#include "BuildInfo.h"
#include "CliRun.h"
#include "DbfBuilder.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxPassword.h"

namespace {

// The blank inside belongs to the password, so a reader that stopped at the first blank would fail
// the rows that expect a match.
constexpr char Password[] = "s3cr3t Zq";

// The notice comes from BuildInfo, so a change of its wording needs no change here. QByteArray
// copies up to the terminating zero, so the notice must be zero-terminated.
QByteArray footer() {
    return "\nStructure printed with (Tabulix) " + QByteArray(BuildInfo::CopyrightNotice.data()) +
           " \n\n";
}

// A one-column table and its report, exactly.
QByteArray writeSmallTable(const QString& path) {
    // The width of 5 is expected back as the precision, while the size stays 0. The path goes into
    // the expected text as given, so callers pass an absolute one even where the run names the
    // table relatively.
    DbfBuilder().field("ID", 'N', 5).writeTo(path.toStdString());
    return "The fields of table " + path.toUtf8() +
           " are :\n\nField 1\n+- Field name   = ID\n+- Size of field  = 0\n"
           "+- Type of field = Binary-Coded Decimal field\n+- Precision     = 5\n\n" +
           footer();
}

// QVERIFY cannot be used here because it returns without a value, so a failed or short write ends
// the whole test program through qFatal. The file is closed on return, which makes the content
// visible to a program started afterwards.
QString writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

}  // namespace

// Each slot starts the real program through runReport and compares exit status and both streams,
// mostly byte for byte. The statuses expected are 0 for success, 1 when a table, the password file
// or the output fails, and 2 for a usage error; a crash gives -1 and so matches none of them. A
// slot with a partner ending in _data runs once per row of it. Tables and text files go into a
// temporary folder made inside the slot, so no slot depends on the files of another.
class CliTest : public QObject {
    Q_OBJECT

private slots:
    // A usage error: its reason, and one line pointing to the help, not the whole help.
    void usageErrorsExitWithTwo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "No table is named.";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option --bogus.";
        // The separator only ends the options, so with nothing after it no table is left.
        QTest::newRow("only separator") << QStringList{"--"} << "No table is named.";
        QTest::newRow("recursive, no folder") << QStringList{"-r"} << "No folder is named.";
        // Here the option is the last argument and has no value to take.
        QTest::newRow("password file, no name") << QStringList{"x.db", "--password-file"}
                                                << "Option --password-file needs a file name.";
        // An empty value after the equals sign counts as missing; x.db must not be taken in its
        // place.
        QTest::newRow("password file, empty name") << QStringList{"--password-file=", "x.db"}
                                                   << "Option --password-file needs a file name.";
        // The escape character is shown as U+FFFD, and the printable rest of the sequence stays as
        // typed.
        QTest::newRow("escape in an option")
            << QStringList{"--\x1B[2J"} << "Unknown option --\uFFFD[2J.";
        QTest::newRow("no password and a password file")
            << QStringList{"--no-password", "--password-file", "pw.txt", "x.db"}
            << "The options --no-password and --password-file exclude each other.";
        // A password typed as an option is not repeated.
        QTest::newRow("value of an unknown option")
            << QStringList{"--password=hunter2", "x.db"} << "Unknown option --password.";
        QTest::newRow("following links without walking")
            << QStringList{"--follow", "x.dbf"}
            << "The option --follow works only with --recursive.";
    }
    void usageErrorsExitWithTwo() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The error text is compared whole, so a second message, such as one about a table that
        // cannot be opened, would fail the row: the arguments are refused before any table is
        // tried.
        const Run run = runReport(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(
            QString::fromUtf8(run.err),
            "tabulix-report: " + message + "\nTry 'tabulix-report --help' for more information.\n");
    }

    void helpAndVersionGoToStandardOutput() {
        const Run help = runReport({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith("Usage: tabulix-report"));
        QVERIFY(help.err.isEmpty());
        const Run version = runReport({"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, "tabulix-report " + QByteArray(BuildInfo::Version.data()) + "\n");
    }

    // The success path: the report on standard output, nothing else, exit 0; with a failure
    // among the tables, the others are still reported, in argument order, and the exit is 1.
    void reportsGoToStandardOutput() {
        QTemporaryDir folder;
        const QByteArray first = writeSmallTable(folder.filePath("first.dbf"));
        const QByteArray second = writeSmallTable(folder.filePath("second.dbf"));
        // The table is named relatively, yet the expected report holds its absolute path, so the
        // program has to resolve the name against its working folder.
        const Run one = runReport({"first.dbf"}, RunSetup().in(folder.path()));
        QCOMPARE(one.exitCode, 0);
        QCOMPARE(one.out, first);
        QVERIFY(one.err.isEmpty());

        // The name that sorts last comes first, so output sorted by name would not pass, and the
        // missing table stands in the middle to show that the run goes on after it.
        const Run mixed =
            runReport({"second.dbf", "missing.dbf", "first.dbf"}, RunSetup().in(folder.path()));
        QCOMPARE(mixed.exitCode, 1);
        QCOMPARE(mixed.out, second + first);
        const QByteArray message = "tabulix-report: " + folder.filePath("missing.dbf").toUtf8() +
                                   ": The table file does not exist.\n";
        QCOMPARE(mixed.err, message);

        // Output waits to be written in larger pieces, but never past a message: in one file
        // both keep the order they were written in.
        const Run merged = runReport({"second.dbf", "missing.dbf", "first.dbf"},
                                     RunSetup().in(folder.path()).withStreamsMerged());
        // If the first report were still buffered when the message is written, the message would
        // come out ahead of it and this comparison would fail.
        QCOMPARE(merged.out, second + message + first);
    }

    // A relative name is reported by its absolute path; a name after -- is never an option.
    void failureNamesTheAbsolutePathOnStandardError() {
        QTemporaryDir folder;
        // Without the separator the leading dash would make this an unknown option, with exit
        // status 2 instead of 1.
        const Run run = runReport({"--", "-odd name.dbf"}, RunSetup().in(folder.path()));
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QString::fromUtf8(run.err),
                 "tabulix-report: " + folder.path() +
                     "/-odd name.dbf: The table file does not exist.\n");
    }

    // Escape sequences and line breaks in a name never reach the terminal as they are.
    void pathsInMessagesAreReadable() {
        QTemporaryDir folder;
        // Four characters are replaced, one mark for each: the escape, the bell, the line feed and
        // U+009B. The last takes two bytes in UTF-8 but is one character, so it gives one mark,
        // not two.
        const Run run =
            runReport({"bad\x1B]0;owned\x07\nname\xC2\x9B.dbf"}, RunSetup().in(folder.path()));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(
            QString::fromUtf8(run.err),
            "tabulix-report: " + folder.path() +
                "/bad\uFFFD]0;owned\uFFFD\uFFFDname\uFFFD.dbf: The table file does not exist.\n");
    }

    void emptyNameIsAFailure() {
        QTemporaryDir folder;
        const QByteArray report = writeSmallTable(folder.filePath("t.dbf"));
        // The empty name must not be resolved to the working folder itself. Its message therefore
        // carries no path, and the table after it is still reported.
        const Run run = runReport({"", "t.dbf"}, RunSetup().in(folder.path()));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, report);
        QCOMPARE(run.err, "tabulix-report: No table is named: the name is empty.\n");
    }

    void failedWriteIsAFailure_data() {
        QTest::addColumn<QString>("outputFile");
        QTest::addColumn<bool>("closeOutput");
        QTest::addColumn<QByteArray>("reason");
        // On Linux a write to /dev/full fails as if the disk had no room left.
        QTest::newRow("full disk") << "/dev/full" << false << QByteArray("No space left on device");
        // The empty file name leaves standard output unredirected; runReport then closes the
        // descriptor in the child before the program starts.
        QTest::newRow("closed") << QString() << true << QByteArray("Bad file descriptor");
    }
    void failedWriteIsAFailure() {
        QFETCH(QString, outputFile);
        QFETCH(bool, closeOutput);
        QFETCH(QByteArray, reason);
        QTemporaryDir folder;
        writeSmallTable(folder.filePath("t.dbf"));
        // The version text is so short that it may wait in a buffer until the end, so a failure of
        // the last write has to reach the exit status too.
        for (const QStringList& arguments : {QStringList{"t.dbf"}, QStringList{"--version"}}) {
            const Run run = runReport(
                arguments,
                RunSetup().in(folder.path()).outputTo(outputFile).withOutputClosed(closeOutput));
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err, "tabulix-report: Cannot write to standard output: " + reason + ".\n");
        }
    }

    void encryptedTable_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("message");  // empty: reported
        // runReport starts the program in a new session, which has no controlling terminal, so it
        // cannot ask and has to say how to give the password.
        QTest::newRow("no password, no terminal")
            << QStringList{} << QByteArray()
            << QByteArray(
                   "The table is protected by a password: give it with --password-file, "
                   "or run the program at a terminal");
        // The file has a second line, so this passes only if the password ends at the first line
        // break.
        QTest::newRow("from a file")
            << QStringList{"--password-file", "right.txt"} << QByteArray() << QByteArray();
        QTest::newRow("file with a carriage return")
            << QStringList{"--password-file=crlf.txt"} << QByteArray() << QByteArray();
        // The dash stands for standard input. The line after the password is ignored here as it is
        // in a file.
        QTest::newRow("from standard input")
            << QStringList{"--password-file", "-"} << QByteArray(Password) + "\nrest\n"
            << QByteArray();
        QTest::newRow("wrong") << QStringList{"--password-file", "wrong.txt"} << QByteArray()
                               << QByteArray("The password from --password-file is wrong");
        // An empty file gives an empty password, which is reported as wrong and not as missing.
        QTest::newRow("empty file") << QStringList{"--password-file", "empty.txt"} << QByteArray()
                                    << QByteArray("The password from --password-file is wrong");
        // The structure is reported without any password being given, so the row expects success.
        QTest::newRow("not checked") << QStringList{"--no-password"} << QByteArray()
                                     << QByteArray();
    }
    void encryptedTable() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, message);
        QTemporaryDir folder;
        const QString table = folder.filePath("enc.db");
        ParadoxBuilder()
            .field(ParadoxBuilder::Alpha, 10, "Name")
            .passwordChecksum(paradoxPasswordChecksum(Password))
            .writeTo(table.toStdString());
        writeFile(folder.filePath("right.txt"), QByteArray(Password) + "\nnext line\n");
        writeFile(folder.filePath("crlf.txt"), QByteArray(Password) + "\r\n");
        writeFile(folder.filePath("wrong.txt"), "not it\n");
        writeFile(folder.filePath("empty.txt"), "");
        const QByteArray plain = writeSmallTable(folder.filePath("plain.dbf"));

        // The run goes on after the encrypted table, whatever its fate.
        const Run run = runReport(options + QStringList{"enc.db", "plain.dbf"},
                                  RunSetup().in(folder.path()).withInput(input));
        // This stands before the branch so that it holds for successful and failed rows alike: the
        // password appears on neither stream.
        QVERIFY(!run.out.contains(Password) && !run.err.contains(Password));
        if (message.isEmpty()) {
            QCOMPARE(run.exitCode, 0);
            QVERIFY(run.err.isEmpty());
            QVERIFY(run.out.startsWith("The fields of table " + table.toUtf8() +
                                       " are :\n\nField 1\n+- Field name   = Name\n"));
            QVERIFY(run.out.endsWith(plain));
        } else {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err, "tabulix-report: " + table.toUtf8() + ": " + message + ".\n");
            // Comparing the whole output shows that the refused table left nothing on standard
            // output, not even a heading.
            QCOMPARE(run.out, plain);
        }
    }

    // Column names read in the code page given, whatever the table says; a name iconv does not
    // know is a usage error.
    void encodingOption_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shown");
        // The same three bytes are the column name in each table: they read as Имя in cp866 and as
        // €¬п in cp1251, so the name shown tells which code page was used.
        QTest::newRow("right code page") << QStringList{"--encoding", "cp866"} << 0 << "Имя";
        QTest::newRow("other spelling") << QStringList{"--encoding=IBM866"} << 0 << "Имя";
        QTest::newRow("wrong code page") << QStringList{"--encoding", "cp1251"} << 0 << "€¬п";
        QTest::newRow("over the table's mark")
            << QStringList{"--encoding", "cp866", "--", "marked.dbf"} << 0 << "Имя";
        QTest::newRow("unknown name")
            << QStringList{"--encoding", "no-such-page"} << 2 << "Unknown encoding no-such-page";
        QTest::newRow("no name") << QStringList{"t.dbf", "--encoding"} << 2
                                 << "Option --encoding needs a code page name";
    }
    void encodingOption() {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        DbfBuilder().field("\x88\xAC\xEF", 'C', 10).writeTo(folder.filePath("t.dbf").toStdString());
        DbfBuilder()
            .languageDriver(0x57)  // Windows-1252
            .field("\x88\xAC\xEF", 'C', 10)
            .writeTo(folder.filePath("marked.dbf").toStdString());
        // Rows that name their own table are left alone. In the "no name" row --encoding comes
        // last, and an appended t.dbf would become its value and hide the error.
        if (!options.contains("--") && !options.contains("t.dbf"))
            options << "t.dbf";
        const Run run = runReport(options, RunSetup().in(folder.path()));
        QCOMPARE(run.exitCode, exitCode);
        // The column shown has two meanings: the field name expected in the report on success, and
        // the start of the message otherwise. Only the start is compared because the line pointing
        // to the help follows it.
        if (exitCode == 0)
            QVERIFY2(run.out.contains("+- Field name   = " + shown.toUtf8() + "\n"), run.out);
        else
            QVERIFY2(run.err.startsWith("tabulix-report: " + shown.toUtf8() + ".\n"), run.err);
    }

    // The JSON facts say which code page was used and that the option chose it.
    void encodingOptionInTheFacts() {
        QTemporaryDir folder;
        DbfBuilder().field("\x88\xAC\xEF", 'C', 10).writeTo(folder.filePath("t.dbf").toStdString());
        const Run run =
            runReport({"--json", "--encoding", "cp866", "t.dbf"}, RunSetup().in(folder.path()));
        QCOMPARE(run.exitCode, 0);
        // Output that is not valid JSON gives an empty object, so the comparison of the source
        // below fails on an empty string.
        const QJsonObject facts = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(facts["codePage"].toObject()["source"].toString(), "option");
        QCOMPARE(facts["fields"].toArray()[0].toObject()["name"].toString(), "Имя");
    }

    void unreadablePasswordFileIsAFailure() {
        QTemporaryDir folder;
        // No t.db is created, yet the one message is about the password file, so that file is read
        // before the table is tried. The arguments are well formed, hence status 1 and not 2, and
        // the file is named as typed, not by its absolute path.
        const Run run =
            runReport({"--password-file", "none.txt", "t.db"}, RunSetup().in(folder.path()));
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err,
                 "tabulix-report: none.txt: The password file cannot be read: No such file or "
                 "directory.\n");
    }
};

// The tests need no display, so the main function made here sets up an application without a GUI.
// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
