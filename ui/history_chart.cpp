/*
 * Draws the history chart into a fixed 559 by 272 RGB image. The constructor paints the black
 * background, the white frame and the axis labels once; plot_sample then adds each sample's dots,
 * and clear_plot blanks only the inside of the frame, so the labels stay. picture writes the
 * captions and run length onto a copy, which history_chart_of_run returns for a finished run.
 */
#include "ui/history_chart.h"

#include <QColor>
#include <QPainter>

#include "ui/picture_font.h"
#include "ui/picture_resolution.h"

namespace kivra::ui {

namespace {

QColor color_of(const SeriesLook& look) { return QColor(look.red, look.green, look.blue); }

// The labels' font: the pictures' own, so that a saved chart looks the same
// on every machine, small enough for the captions to fit beside each other.
QRawFont label_font() { return picture_font(11); }

void text_at(QImage& image, const QRawFont& font, int left, int top, const QString& text, const QColor& color) {
  QPainter p(&image);
  draw_picture_text(p, QPointF(left, top), text, font, color);
}

}  // namespace

HistoryChart::HistoryChart() : image_(kWidth, kHeight, QImage::Format_RGB32) {
  set_picture_resolution(image_);
  image_.fill(Qt::black);
  draw_frame_and_axes();
}

// Corners (25, 96) and (526, 247) inclusive, one pixel inside the outline drawn by
// draw_frame_and_axes.
QRect HistoryChart::plot_area() { return QRect(QPoint(25, 96), QPoint(526, 247)); }

void HistoryChart::draw_frame_and_axes() {
  QPainter p(&image_);
  // A one-pixel outline around x 24..527, y 95..248, not filled.
  p.setPen(Qt::white);
  p.setBrush(Qt::NoBrush);
  p.drawRect(24, 95, 503, 153);
  p.end();
  const QRawFont font = label_font();
  // The left axis runs from 10 at the top to 0 at the bottom, the right one from 1 to 0, and
  // "Cycle" sits below the frame.
  text_at(image_, font, 8, 88, "10", Qt::white);
  text_at(image_, font, 12, 244, "0", Qt::white);
  text_at(image_, font, 536, 88, "1", Qt::white);
  text_at(image_, font, 536, 240, "0", Qt::white);
  text_at(image_, font, 264, 256, "Cycle", Qt::white);
}

void HistoryChart::clear_plot() {
  QPainter p(&image_);
  p.fillRect(plot_area(), Qt::black);
}

// Two pixels wide and the full image height, so it covers a sample's dots at any y.
QRect HistoryChart::sample_column(int k) {
  const int x = history_dot_x(k);
  return QRect(x, 0, 2, kHeight);
}

void HistoryChart::plot_sample(const THistorySample& sample, int k, const SeriesSelection& drawn) {
  QPainter p(&image_);
  const int x = history_dot_x(k);
  for (const SeriesLook& look : history_series()) {
    if (!drawn[static_cast<int>(look.series)]) continue;
    // Series are drawn in history_series order, so a later series covers an earlier one on the
    // same pixels.
    const int y = history_dot_y(sample_value(sample, look.series), look.scale);
    // The ellipse in the box (x, y - 1)..(x + 2, y + 1) outlined with a
    // one-pixel pen covers exactly these four pixels.
    p.fillRect(QRect(x, y - 1, 2, 2), color_of(look));
  }
}

QImage HistoryChart::picture(const SeriesLayout& layout, const SeriesSelection& captioned,
                             const QString& cycles) const {
  // A copy, so captions never land in image_, where later samples keep being drawn.
  QImage picture = image_;
  const QRawFont font = label_font();
  for (const SeriesLook& look : history_series()) {
    if (!captioned[static_cast<int>(look.series)]) continue;
    int top = look.top;
    // These two series take their caption position from the layout instead of their fixed top.
    if (look.series == HistorySeries::c_in_CA) top = layout.coop_in_ca_top;
    if (look.series == HistorySeries::v_rel) top = layout.veng_rel_top;
    text_at(picture, font, look.left, top, look.caption, color_of(look));
  }
  text_at(picture, font, 512, 256, cycles, Qt::white);
  return picture;
}

// A run of 450 cycles shows "600", and one of 1200 shows "1200".
QString history_cycles_text(int n_cycles) { return QString::number(n_cycles > 600 ? n_cycles : 600); }

QImage history_chart_of_run(const TSimParams& p, const THistorySample* samples, int count) {
  HistoryChart chart;
  const SeriesLayout layout = series_layout(p);
  SeriesSelection drawn{};
  for (const SeriesLook& look : history_series())
    drawn[static_cast<int>(look.series)] = series_drawn(look.series, true, layout.is_shown(look.series), p);
  // Index 0 is never read: with count 3, the dots come from samples[1], [2] and [3] at k 1 to 3.
  for (int k = 1; k <= count; ++k) chart.plot_sample(samples[k], k, drawn);
  return chart.picture(layout, drawn, history_cycles_text(p.n_cycles));
}

}  // namespace kivra::ui
