// A flat button with a small picture beside its caption that never takes the keyboard focus.
#pragma once

#include <QToolButton>

class TSpeedButton : public QToolButton {
    Q_OBJECT

public:
    explicit TSpeedButton(QWidget* parent = nullptr);

protected:
    // Picture and caption centred together, never shortened: the style's margins would
    // squeeze a caption out of the designed width.
    void paintEvent(QPaintEvent* event) override;
};
