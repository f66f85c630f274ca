// A plain panel whose edge is a lowered outer bevel around a raised inner one.
#include "Panel.h"

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    // A sunken box of line width 1 is exactly that pair: dark-over-light, then light-over-dark.
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setMidLineWidth(0);
    setAutoFillBackground(true);
}
