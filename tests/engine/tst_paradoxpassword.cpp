// Paradox password checksums, and opening encrypted tables through the password prompt.
#include <QtTest>

#include "CodePage.h"
#include "EngineError.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxPassword.h"
#include "Table.h"

namespace {

using PB = ParadoxBuilder;

// Checks the password checksum against known values, then writes small encrypted tables to a
// temporary folder and opens them through TTable. Each table is written with a chosen checksum, a
// ScriptedPrompt supplies the answers and logs every call, and the test then looks at the outcome
// and at that log. The table name, the prompt and the checking option are set before
// setActive(true), which is where the file is opened and the password asked for.
struct PromptCall {
    std::string tablePath;
    bool retry;
};

// Answers the prompt from a list; nothing (cancel) once the list is used up.
class ScriptedPrompt {
public:
    explicit ScriptedPrompt(QStringList answers) : m_answers(std::move(answers)) {}

    // The returned function holds a pointer to this object, so the object must stay where it is
    // for as long as the table may ask. The tests declare the prompt before the table, which is
    // therefore destroyed first.
    TTable::PasswordPrompt prompt() {
        return [this](const std::string& tablePath, bool retry) -> std::optional<std::string> {
            // Logged before the answers are looked at, so a cancelled prompt counts as a call too:
            // one wrong answer followed by a cancel makes two.
            m_calls.push_back({tablePath, retry});
            if (m_answers.isEmpty())
                return std::nullopt;
            return m_answers.takeFirst().toStdString();
        };
    }
    const std::vector<PromptCall>& calls() const { return m_calls; }

private:
    QStringList m_answers;
    std::vector<PromptCall> m_calls;
};

// Returns the path in the form given to the table, so that tests can compare it with the path the
// prompt or the error reports. A checksum of 0 makes a plain table. The file disappears with the
// folder, so the QTemporaryDir must outlive the table.
std::string writeEncryptedTable(const QTemporaryDir& dir, std::uint8_t version,
                                std::uint16_t codePage, std::uint32_t checksum) {
    const std::string path = dir.filePath("SECRET.DB").toStdString();
    PB().version(version)
        .codePage(codePage)
        .passwordChecksum(checksum)
        .field(PB::Long, 4, "Id")
        .field(PB::Alpha, 30, "Text")
        .writeTo(path);
    return path;
}

}  // namespace

class ParadoxPasswordTest : public QObject {
    Q_OBJECT

private slots:
    void computesTheStoredChecksum_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<uint>("checksum");
        // These fixed values pin down the algorithm itself. The tests that open tables use the
        // same function to write the checksum, so they show only that both sides agree.
        QTest::newRow("test") << QByteArray("test") << 0x20E26198u;
        QTest::newRow("case matters") << QByteArray("Test") << 0xDCFD31C6u;
        QTest::newRow("secret") << QByteArray("secret") << 0x6E25449Au;
        QTest::newRow("Paradox") << QByteArray("Paradox") << 0x06D1CC58u;
        QTest::newRow("empty means no password") << QByteArray() << 0u;
    }
    void computesTheStoredChecksum() {
        QFETCH(QByteArray, password);
        QFETCH(uint, checksum);
        QCOMPARE(paradoxPasswordChecksum(password.toStdString()), checksum);
    }

    // Only one 256-byte block of the password takes part; longer input must stay in bounds.
    void readsNoMoreThanOneBlockOfPassword() {
        const std::string block(256, 'k');
        QCOMPARE(paradoxPasswordChecksum(block + std::string(300, 'z')),
                 paradoxPasswordChecksum(block));
        // 255 and 256 equal letters must differ, which shows that the last byte of the block still
        // counts and that the limit is not one too low.
        QVERIFY(paradoxPasswordChecksum(std::string(255, 'k')) != paradoxPasswordChecksum(block));
    }

    void opensWithTheRightPassword_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("password");
        QTest::newRow("7") << 0x0C << 1252 << "secret";
        QTest::newRow("5") << 0x0B << 850 << "Paradox";
        QTest::newRow("3.5, checksum in the old place") << 0x04 << 0 << "test";
        // The answer is text; the checksum is over its bytes in the table's code page.
        QTest::newRow("cp1251 password") << 0x0C << 1251 << "пароль";
        QTest::newRow("cp850 password") << 0x0B << 850 << "Größe";
    }
    void opensWithTheRightPassword() {
        QFETCH(int, version);
        QFETCH(int, codePage);
        QFETCH(QString, password);
        // Code page 0 stands for a 3.x table, which names none, so the facts are marked as a
        // fallback. The password in that row is plain ASCII.
        const CodePageFacts tableCodePage{
            "CP" + std::to_string(codePage),
            codePage == 0 ? CodePageSource::Fallback : CodePageSource::ParadoxCodePage};
        // Encodes the password as the table would have stored it: the six Cyrillic letters are 6
        // bytes in cp1251 but 12 in UTF-8, so a checksum over the UTF-8 text would not match. The
        // result may be empty, hence the check before it is used.
        const auto encoded = encodeFromUtf8(password.toStdString(), tableCodePage);
        QVERIFY(encoded);
        QTemporaryDir dir;
        const std::string path = writeEncryptedTable(dir, static_cast<std::uint8_t>(version),
                                                     static_cast<std::uint16_t>(codePage),
                                                     paradoxPasswordChecksum(*encoded));
        ScriptedPrompt prompt({password});
        TTable table;
        table.setTableName(path);
        table.setPasswordPrompt(prompt.prompt());
        table.setActive(true);
        QCOMPARE(table.FieldDefs().size(), std::size_t{2});
        // One call proves that the first answer was accepted, and retry must be false because
        // nothing had been refused yet.
        QCOMPARE(prompt.calls().size(), std::size_t{1});
        QCOMPARE(prompt.calls()[0].tablePath, path);
        QVERIFY(!prompt.calls()[0].retry);
    }

    void asksAgainAfterAWrongPassword() {
        QTemporaryDir dir;
        const std::string path =
            writeEncryptedTable(dir, 0x0C, 1252, paradoxPasswordChecksum("secret"));
        // The first answer differs from the password only in the case of one letter and must be
        // refused. After each refusal the prompt is asked again with retry set, until the third
        // answer fits.
        ScriptedPrompt prompt({"Secret", "", "secret"});
        TTable table;
        table.setTableName(path);
        table.setPasswordPrompt(prompt.prompt());
        table.setActive(true);
        QVERIFY(table.Active());
        QCOMPARE(prompt.calls().size(), std::size_t{3});
        QVERIFY(!prompt.calls()[0].retry);
        QVERIFY(prompt.calls()[1].retry);
        QVERIFY(prompt.calls()[2].retry);
    }

    void failsWhenThePromptIsCancelled_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("withPrompt");
        QTest::addColumn<int>("promptCalls");
        QTest::newRow("cancel at once") << QStringList{} << true << 1;
        QTest::newRow("cancel after a wrong one") << QStringList{"guess"} << true << 2;
        // Here setPasswordPrompt is never called. Opening must still end in an EngineError about
        // the password and not in a call to an unset function.
        QTest::newRow("no prompt at all") << QStringList{} << false << 0;
    }
    void failsWhenThePromptIsCancelled() {
        QFETCH(QStringList, answers);
        QFETCH(bool, withPrompt);
        QFETCH(int, promptCalls);
        QTemporaryDir dir;
        const std::string path =
            writeEncryptedTable(dir, 0x0C, 1252, paradoxPasswordChecksum("secret"));
        ScriptedPrompt prompt(answers);
        TTable table;
        table.setTableName(path);
        if (withPrompt)
            table.setPasswordPrompt(prompt.prompt());
        try {
            table.setActive(true);
            // QFAIL records the failure and returns from the test; it throws nothing that the
            // handler below could take for the expected error.
            QFAIL("opened an encrypted table without its password");
        } catch (const EngineError& error) {
            QVERIFY2(error.fault().find("password") != std::string::npos, error.what());
            QCOMPARE(error.tablePath(), path);
        }
        QVERIFY(!table.Active());
        QCOMPARE(prompt.calls().size(), static_cast<std::size_t>(promptCalls));
    }

    // Read from the header alone where the caller says so: nothing asked or checked, and the
    // facts say that the password was not checked.
    void readsTheHeaderWithoutThePasswordWhenToldTo() {
        QTemporaryDir dir;
        const std::string path =
            writeEncryptedTable(dir, 0x0C, 1252, paradoxPasswordChecksum("secret"));
        // The script holds the right password, so an unwanted question would be answered and the
        // table would open all the same. Only the empty call log shows that nobody asked.
        ScriptedPrompt prompt({"secret"});
        TTable table;
        table.setTableName(path);
        table.setPasswordPrompt(prompt.prompt());
        table.setPasswordChecked(false);
        table.setActive(true);
        QCOMPARE(table.FieldDefs().size(), std::size_t{2});
        QVERIFY(prompt.calls().empty());
        QVERIFY(table.Facts().encrypted);
        // Exactly one warning is expected, so a second one added for such tables has to be
        // reflected here.
        QCOMPARE(table.Facts().warnings.size(), std::size_t{1});
        QCOMPARE(table.Facts().warnings[0].code, std::string(WarningCode::PasswordNotChecked));
    }

    void plainTableNeverAsks() {
        QTemporaryDir dir;
        // Checksum 0 means that no password is set, so the table must open without using the
        // answer that is waiting.
        const std::string path = writeEncryptedTable(dir, 0x0C, 1252, 0);
        ScriptedPrompt prompt({"secret"});
        TTable table;
        table.setTableName(path);
        table.setPasswordPrompt(prompt.prompt());
        table.setActive(true);
        QVERIFY(prompt.calls().empty());
    }
};

QTEST_GUILESS_MAIN(ParadoxPasswordTest)
#include "tst_paradoxpassword.moc"
