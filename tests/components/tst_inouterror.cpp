// The message of a folder that cannot be entered, by the system's error code. Built from the code
// alone, so it holds whoever runs the test (root is never refused a folder).
#include <QtTest>

#include <cerrno>

#include "InOutError.h"

class InOutErrorTest : public QObject {
    Q_OBJECT

private slots:
    void wordsTheErrorCode_data() {
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("ENOENT") << ENOENT << "File not found";
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "Invalid filename";
        QTest::newRow("EMFILE") << EMFILE << "Too many open files";
        QTest::newRow("ENFILE") << ENFILE << "Too many open files";
        QTest::newRow("EACCES") << EACCES << "File access denied";
        QTest::newRow("EPERM") << EPERM << "File access denied";
        // Anything else by its number.
        QTest::newRow("EIO") << EIO << QStringLiteral("I/O error %1").arg(EIO);
        QTest::newRow("ENOTDIR") << ENOTDIR << QStringLiteral("I/O error %1").arg(ENOTDIR);
        QTest::newRow("ELOOP") << ELOOP << QStringLiteral("I/O error %1").arg(ELOOP);
        QTest::newRow("no error") << 0 << "I/O error 0";
    }
    void wordsTheErrorCode() {
        QFETCH(int, errorCode);
        QFETCH(QString, message);
        const EInOutError error(errorCode);
        QCOMPARE(QString::fromUtf8(error.what()), message);
        QCOMPARE(error.errorCode(), errorCode);
    }
};

QTEST_GUILESS_MAIN(InOutErrorTest)
#include "tst_inouterror.moc"
