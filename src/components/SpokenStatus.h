// A notice that only a screen reader meets: it takes no room in the window.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// Qt 6.4 has no call that makes a screen reader speak. Each announcement hides this notice,
// gives it the text as its name and shows it again: over AT-SPI a notification comes to show,
// which a screen reader reads out as it appears (as it does a desktop notification).
class SpokenStatus : public QWidget {
    Q_OBJECT

public:
    explicit SpokenStatus(QWidget* parent);

    // Said at once while the window has the keyboard; else once it has it back (a prompt or
    // a progress window just closed), since a screen reader then reads the window's title,
    // which would cut the news off; at the latest after a moment.
    void announce(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sayPending();

    QString m_pending;
    QTimer m_latest;
};
