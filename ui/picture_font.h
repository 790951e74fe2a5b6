#pragma once
// The typeface of every saved picture (the history chart, the report's
// charts): DejaVu Sans, compiled into the program from Debian's
// fonts-dejavu-core when it is built. A picture's text is drawn from these
// bytes alone, so the same run gives the same pixels whatever fonts the
// machine has installed and however its font configuration maps them.

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRawFont>
#include <QString>

class QPainter;

namespace kivra::ui {

enum class FontWeight { regular, bold };

// The font file, as it was compiled in.
QByteArray picture_font_file(FontWeight weight = FontWeight::regular);

// The font at a size in pixels, unhinted. Needs a Qt application
// (QGuiApplication); keep it for one drawing, not beyond the application.
QRawFont picture_font(double pixel_size, FontWeight weight = FontWeight::regular);

// Draws `text` with its line's top-left corner at `top_left`: each glyph's
// outline at the font's own advance, filled with antialiasing. Neither
// hinting nor the glyph rendering of the font configuration has a say.
void draw_picture_text(QPainter& painter, QPointF top_left, const QString& text, const QRawFont& font,
                       const QColor& colour);

}  // namespace kivra::ui
