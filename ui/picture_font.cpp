#include "ui/picture_font.h"

#include <QPainter>
#include <QPainterPath>
#include <QResource>
#include <cmath>

// The fonts live in this library's resources; a static library's resources
// are registered when something asks for them.
static void load_font_resources() { Q_INIT_RESOURCE(picture_fonts); }

namespace kivra::ui {

QByteArray picture_font_file(FontWeight weight) {
  load_font_resources();
  const QResource file(weight == FontWeight::bold ? ":/fonts/DejaVuSans-Bold.ttf" : ":/fonts/DejaVuSans.ttf");
  // Stored uncompressed, so that the bytes are used where they lie, not
  // unpacked for every picture.
  if (file.compressionAlgorithm() != QResource::NoCompression) return file.uncompressedData();
  return QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

QRawFont picture_font(double pixel_size, FontWeight weight) {
  return QRawFont(picture_font_file(weight), pixel_size, QFont::PreferNoHinting);
}

void draw_picture_text(QPainter& painter, QPointF top_left, const QString& text, const QRawFont& font,
                       const QColor& colour) {
  if (!font.isValid()) return;
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  const QList<QPointF> advances =
      font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics | QRawFont::KernedAdvances);
  QPainterPath outlines;
  outlines.setFillRule(Qt::WindingFill);
  QPointF pen(top_left.x(), top_left.y() + std::round(font.ascent()));
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    outlines.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
    pen += advances[i];
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(outlines, colour);
  painter.restore();
}

}  // namespace kivra::ui
