// A notice that only a screen reader meets: it takes no room in the window.
#pragma once

#include <QString>
#include <QWidget>

// Qt 6.4 has no call that makes a screen reader speak. Each announcement hides this notice,
// gives it the text as its name and shows it again: over AT-SPI a notification comes to show,
// which a screen reader reads out as it appears (as it does a desktop notification).
class SpokenStatus : public QWidget {
    Q_OBJECT

public:
    explicit SpokenStatus(QWidget* parent);

    void announce(const QString& text);
};
