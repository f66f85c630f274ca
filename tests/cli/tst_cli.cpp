#include <QtTest>

class CliTest : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
