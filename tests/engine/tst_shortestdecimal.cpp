// Numbers stored in header properties and validity files are shown as the shortest text that
// reads back as the same double; the standard library's std::to_chars is the reference.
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

class TestShortestDecimal : public QObject {
    Q_OBJECT

private slots:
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

QTEST_APPLESS_MAIN(TestShortestDecimal)
#include "tst_shortestdecimal.moc"
