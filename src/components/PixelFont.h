// Fonts given in pixels, as the window designs give them.
#pragma once

#include <QFont>

class QWidget;

// Sets the widget's font height in pixels and the kind of face to fall back on when the
// designed family is not installed. Family and weight stay as designed.
void setPixelFont(QWidget& widget, int pixelHeight, QFont::StyleHint fallback);
