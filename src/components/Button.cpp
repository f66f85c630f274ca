// A push button that Enter presses while it has the focus, and only then.
#include "Button.h"

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    // Outside a QDialog this makes Enter press the focused button and nothing else.
    setAutoDefault(true);
}
