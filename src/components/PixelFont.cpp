// Fonts given in pixels, as the window designs give them.
#include "PixelFont.h"

#include <QWidget>

void setPixelFont(QWidget& widget, int pixelHeight, QFont::StyleHint fallback) {
    QFont font = widget.font();
    font.setPixelSize(pixelHeight);
    font.setStyleHint(fallback);
    widget.setFont(font);
}
