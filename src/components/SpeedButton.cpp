// A flat button with a small picture beside its caption that never takes the keyboard focus.
#include "SpeedButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {
constexpr int GlyphSize = 16;
constexpr int Spacing = 4;  // between picture and caption
}  // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(GlyphSize, GlyphSize));
    setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the frame only (raised under the mouse, sunken when pressed).
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const QString caption = text();
    const int captionWidth = fontMetrics().horizontalAdvance(caption);
    const int contentWidth = GlyphSize + Spacing + captionWidth;
    const bool sunken = isDown() || isChecked();
    const int shift = sunken ? 1 : 0;
    const int left = (width() - contentWidth) / 2 + shift;
    const int top = (height() - GlyphSize) / 2 + shift;

    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&painter, QRect(left, top, GlyphSize, GlyphSize), Qt::AlignCenter, mode);
    const QRect captionRect(left + GlyphSize + Spacing, shift, captionWidth, height());
    painter.drawItemText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                         palette(), isEnabled(), caption, QPalette::ButtonText);
}
