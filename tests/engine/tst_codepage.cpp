// The choice of a table's code page where it needs no converter (names that are all ASCII),
// and --encoding names as iconv reads them.
#include <QtTest>

#include <array>
#include <string_view>

#include "CodePage.h"
#include "xbase/DbfLanguageDriver.h"

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

class TestCodePage : public QObject {
    Q_OBJECT

private slots:
    // All-ASCII names take a mark's code page without asking iconv; the answer must be the one
    // iconv gives for names that need it, for every code page a language driver can name and
    // for marks it does not carry.
    void asciiNamesGiveTheSameCodePageAsAskingIconv() {
        QList<CodePageNumber> codePages = {Utf8CodePage, 858, 1258, 12345, 10006};
        for (int id = 0; id <= 0xFF; ++id) {
            const CodePageNumber codePage = codePageOfLanguageDriver(static_cast<std::uint8_t>(id));
            if (codePage != UnknownCodePage && !codePages.contains(codePage))
                codePages << codePage;
        }
        const std::array<std::string_view, 2> ascii = {"CODE", "NAME"};
        for (const CodePageNumber codePage : codePages) {
            const std::array<CodePageMark, 2> marks = {
                CodePageMark{codePage, CodePageSource::LanguageDriver},
                CodePageMark{1251, CodePageSource::DriverName}};
            const CodePageFacts chosen = chooseCodePage({}, marks, ascii);
            const auto known = iconvName(codePage);
            const QString expected = text(known.value_or("CP1251"));
            QVERIFY2(text(chosen.name) == expected,
                     qPrintable(QString("code page %1 gave %2, iconv says %3")
                                    .arg(codePage)
                                    .arg(text(chosen.name), expected)));
            QCOMPARE(chosen.source,
                     known ? CodePageSource::LanguageDriver : CodePageSource::DriverName);
        }
    }

    // glibc passes over suffixes and stray bytes in a name; what is shown must be readable.
    void encodingOptionIsTakenAsIconvReadsIt_data() {
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QByteArray("cp866") << "cp866";
        QTest::newRow("escape in a suffix") << QByteArray("CP1251//\x1b[31m") << "CP1251";
        QTest::newRow("invalid byte in a suffix") << QByteArray("UTF-8//\xff") << "UTF-8";
        QTest::newRow("stray bytes") << QByteArray(
                                            "\x1b"
                                            "CP1251\xff")
                                     << "CP1251";
        QTest::newRow("iconv's own spelling") << QByteArray("ISO_8859-5:1988") << "ISO_8859-5:1988";
    }
    void encodingOptionIsTakenAsIconvReadsIt() {
        QFETCH(QByteArray, option);
        QFETCH(QString, name);
        QVERIFY(isKnownEncoding(option.toStdString()));
        const std::array<std::string_view, 1> names = {"\xC8\xEC\xFF"};
        const CodePageFacts chosen = chooseCodePage(option.toStdString(), {}, names);
        QCOMPARE(text(chosen.name), name);
        QCOMPARE(chosen.source, CodePageSource::Option);
        QVERIFY(isKnownEncoding(chosen.name));
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
