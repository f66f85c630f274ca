// The error box's text: where the full stop goes, and advice below the message.
#include <QtTest>

#include "AdvisedError.h"
#include "Application.h"

class MessagesTest : public QObject {
    Q_OBJECT

private slots:
    void finishedMessage_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sentence") << "not found"
                                  << ""
                                  << "not found.";
        QTest::newRow("sentence already ended") << "(see above)"
                                                << ""
                                                << "(see above)";
        // A full stop after the path would read as part of the file's name.
        QTest::newRow("path on the last line")
            << "the header is too short\n/tmp/odd/notes.txt"
            << ""
            << "the header is too short.\n/tmp/odd/notes.txt";
        QTest::newRow("path after a finished sentence")
            << "the header is damaged.\n/tmp/T.DBF"
            << ""
            << "the header is damaged.\n/tmp/T.DBF";
        QTest::newRow("a last line that is no path")
            << "two lines\nof text"
            << ""
            << "two lines\nof text.";
        QTest::newRow("advice") << "There is no default printer currently selected"
                                << "Choose one"
                                << "There is no default printer currently selected.\nChoose one.";
    }
    void finishedMessage() {
        QFETCH(QString, message);
        QFETCH(QString, advice);
        QFETCH(QString, shown);
        QCOMPARE(TApplication::finishedMessage(message.toStdString(), advice.toStdString()), shown);
    }

    // What reaches the error box: an advised failure with its advice, any other alone.
    void adviceReachesTheBox() {
        QStringList messages;
        TApplication::setErrorSink([&](const QString& text) { messages << text; });
        TApplication::ShowException(AdvisedError("no printer", "choose one"));
        TApplication::ShowException(std::runtime_error("no table\n/t.dbf"));
        TApplication::setErrorSink({});
        QCOMPARE(messages, (QStringList{"no printer.\nchoose one.", "no table.\n/t.dbf"}));
    }
};

QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
