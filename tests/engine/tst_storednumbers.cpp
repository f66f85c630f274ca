// Numbers as Paradox and dBASE level 7 store them (bytes that sort as the numbers do), and
// doubles shown as the shortest text that reads back as the same double, with the standard
// library's std::to_chars as the reference.
#include <QtTest>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "ShortestDecimal.h"
#include "SortableNumber.h"

namespace {

std::string reference(double value) {
    char text[64];
    return std::string(text, std::to_chars(std::begin(text), std::end(text), value).ptr);
}

// The doubles written otherwise than the reference, as "reference: ours", the first ten.
QString differences(const std::vector<double>& values) {
    QStringList found;
    for (const double value : values) {
        const std::string ours = shortestDecimal(value);
        const std::string expected = reference(value);
        if (ours != expected)
            found << QString::fromStdString(expected + ": " + ours);
    }
    return found.mid(0, 10).join(", ");
}

}  // namespace

class TestStoredNumbers : public QObject {
    Q_OBJECT

private slots:
    void sortableIntegersKeepTheirSign_data() {
        QTest::addColumn<quint64>("stored");
        QTest::addColumn<uint>("bytes");
        QTest::addColumn<qint64>("value");
        QTest::newRow("short 0") << quint64{0x8000} << 2U << qint64{0};
        QTest::newRow("short -1") << quint64{0x7FFF} << 2U << qint64{-1};
        QTest::newRow("short lowest") << quint64{0x0001} << 2U << qint64{-32767};
        QTest::newRow("long 5") << quint64{0x80000005} << 4U << qint64{5};
        QTest::newRow("long highest") << quint64{0xFFFFFFFF} << 4U << qint64{2147483647};
        QTest::newRow("long -1") << quint64{0x7FFFFFFF} << 4U << qint64{-1};
        QTest::newRow("eight bytes highest")
            << quint64{0xFFFFFFFFFFFFFFFF} << 8U << std::numeric_limits<qint64>::max();
        QTest::newRow("eight bytes lowest") << quint64{0} << 8U << std::numeric_limits<qint64>::min();
    }
    void sortableIntegersKeepTheirSign() {
        QFETCH(quint64, stored);
        QFETCH(uint, bytes);
        QFETCH(qint64, value);
        QCOMPARE(sortableInteger(stored, bytes), value);
    }

    void sortableDoublesReadBack() {
        const std::vector<double> ascending = {-std::numeric_limits<double>::infinity(), -1e300,
                                               -2.5, -0.0, 0.0, 1e-300, 2.5, 1e300};
        for (const double value : ascending) {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
            const std::uint64_t stored = std::signbit(value) ? ~bits : bits | std::uint64_t{1} << 63;
            QCOMPARE(sortableDouble(stored), value);
        }
        const std::uint8_t minusTwoAndAHalf[] = {0x3F, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        QCOMPARE(sortableDouble(bigEndianNumber(minusTwoAndAHalf)), -2.5);
    }

    // Where plain and exponent forms trade places, the extremes, the powers of two (where the
    // nearest decimal may not read back but a neighbour does), and signs and zeros.
    void edgeValuesAreWrittenAsTheStandardWritesThem() {
        std::vector<double> values = {0.0, -0.0, 1, -1, 0.1, 0.3, 1.5, 10, 100, 1200, 1e14, 1e15,
                                      1e16, 1e21, 1e22, 1e23, 123456789012345680000.0, 0.0001,
                                      0.00001, 1.5e-7, 5e-324, 2.2250738585072014e-308,
                                      std::numeric_limits<double>::max(), 9007199254740993.0,
                                      0.1 + 0.2, 1.0 / 3, 2.0 / 3, 299792458, 4.35, 1e-300,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
        for (int power = -1074; power <= 1023; ++power) {
            values.push_back(std::ldexp(1.0, power));
            values.push_back(std::nextafter(std::ldexp(1.0, power), 0.0));
        }
        for (double ten = 1e-30; ten < 1e30; ten *= 10) {
            values.push_back(ten);
            values.push_back(std::nextafter(ten, 0.0));
            values.push_back(-ten * 7);
        }
        QCOMPARE(differences(values), QString());
    }

    void randomValuesAreWrittenAsTheStandardWritesThem() {
        std::mt19937_64 random(20261215);
        std::vector<double> values;
        for (int i = 0; i < 50000; ++i) {
            const double value = std::bit_cast<double>(random());
            if (std::isfinite(value))
                values.push_back(value);
        }
        std::uniform_real_distribution<double> money(-1e9, 1e9);
        for (int i = 0; i < 20000; ++i) values.push_back(std::round(money(random) * 100) / 100);
        QCOMPARE(differences(values), QString());
    }

    void notANumberIsNamed() {
        QCOMPARE(shortestDecimal(std::numeric_limits<double>::quiet_NaN()), std::string("nan"));
    }

    // The window runs with the user's locale, where printf writes a decimal comma. The locale is
    // built into a folder of the test's own, so the machine's locales are left as they are.
    void theLocaleDoesNotChangeTheText() {
        QTemporaryDir locales;
        QVERIFY(locales.isValid());
        QProcess localedef;
        localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
        if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0)
            QSKIP("localedef or the locale sources (package locales) are missing");
        qputenv("LOCPATH", locales.path().toLocal8Bit());
        const std::string before = std::setlocale(LC_NUMERIC, nullptr);
        QVERIFY(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
        const std::string comma = shortestDecimal(1234.5);
        const std::string small = shortestDecimal(1.5e-7);
        std::setlocale(LC_NUMERIC, before.c_str());
        qunsetenv("LOCPATH");
        QCOMPARE(comma, std::string("1234.5"));
        QCOMPARE(small, std::string("1.5e-07"));
    }
};

QTEST_APPLESS_MAIN(TestStoredNumbers)
#include "tst_storednumbers.moc"
