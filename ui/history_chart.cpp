#include "ui/history_chart.h"

#include <QColor>
#include <QFont>
#include <QPainter>

namespace kivra::ui {

namespace {

QColor color_of(const SeriesLook& look) { return QColor(look.red, look.green, look.blue); }

// The labels' text, small enough for the captions to fit beside each other.
QFont label_font() {
  QFont f;
  f.setPixelSize(11);
  return f;
}

}  // namespace

HistoryChart::HistoryChart() : image_(kWidth, kHeight, QImage::Format_RGB32) {
  image_.fill(Qt::black);
  draw_frame_and_axes();
}

QRect HistoryChart::plot_area() { return QRect(QPoint(25, 96), QPoint(526, 247)); }

void HistoryChart::draw_frame_and_axes() {
  QPainter p(&image_);
  // A one-pixel outline around x 24..527, y 95..248, not filled.
  p.setPen(Qt::white);
  p.setBrush(Qt::NoBrush);
  p.drawRect(24, 95, 503, 153);
  p.end();
  text_at(8, 88, "10", Qt::white);
  text_at(12, 244, "0", Qt::white);
  text_at(536, 88, "1", Qt::white);
  text_at(536, 240, "0", Qt::white);
  text_at(264, 256, "Cycle", Qt::white);
}

void HistoryChart::text_at(int left, int top, const QString& text, const QColor& color) {
  QPainter p(&image_);
  p.setFont(label_font());
  p.setPen(color);
  p.drawText(QRect(left, top, kWidth - left, kHeight - top), Qt::AlignLeft | Qt::AlignTop, text);
}

void HistoryChart::clear_plot() {
  QPainter p(&image_);
  p.fillRect(plot_area(), Qt::black);
}

QRect HistoryChart::sample_column(int k) {
  const int x = history_dot_x(k);
  return QRect(x, 0, 2, kHeight);
}

void HistoryChart::plot_sample(const THistorySample& sample, int k, const SeriesSelection& drawn) {
  QPainter p(&image_);
  const int x = history_dot_x(k);
  for (const SeriesLook& look : history_series()) {
    if (!drawn[static_cast<int>(look.series)]) continue;
    const int y = history_dot_y(sample_value(sample, look.series), look.scale);
    // The ellipse in the box (x, y - 1)..(x + 2, y + 1) outlined with a
    // one-pixel pen covers exactly these four pixels.
    p.fillRect(QRect(x, y - 1, 2, 2), color_of(look));
  }
}

void HistoryChart::draw_legend(const SeriesLayout& layout) {
  for (const SeriesLook& look : history_series()) {
    if (!layout.is_shown(look.series)) continue;
    int top = look.top;
    if (look.series == HistorySeries::c_in_CA) top = layout.coop_in_ca_top;
    if (look.series == HistorySeries::v_rel) top = layout.veng_rel_top;
    text_at(look.left, top, look.caption, color_of(look));
  }
}

void HistoryChart::draw_cycles_label(const QString& text) { text_at(512, 256, text, Qt::white); }

QString history_cycles_text(int n_cycles) { return QString::number(n_cycles > 600 ? n_cycles : 600); }

QImage history_chart_of_run(const TSimParams& p, const THistorySample* samples, int count) {
  HistoryChart chart;
  const SeriesLayout layout = series_layout(p);
  chart.draw_legend(layout);
  chart.draw_cycles_label(history_cycles_text(p.n_cycles));
  SeriesSelection drawn{};
  for (const SeriesLook& look : history_series())
    drawn[static_cast<int>(look.series)] = series_drawn(look.series, true, layout.is_shown(look.series), p);
  for (int k = 1; k <= count; ++k) chart.plot_sample(samples[k], k, drawn);
  return chart.image();
}

}  // namespace kivra::ui
