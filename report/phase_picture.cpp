/*
 * Paints a phase chart into a fixed-size image and encodes it as PNG. png_of_phase writes the
 * chart's title, then calls paint_map on the left half for the cells' means and on the right half
 * for their shares at or above the threshold. paint_map sets its margins from the font's line
 * height and the widest y label, fills each cell with heat_colour of its value scaled into the
 * map's range, and draws the key labels and a colour bar. Cells without runs are grey.
 */
#include "report/phase_picture.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/chart_picture.h"
#include "drawing/picture_resolution.h"

namespace kivra::batch {

namespace {

// Formats v with `decimals` digits after the point, for the cell numbers and the colour scale's
// ends.
std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

struct Map {
  std::string title;
  double low, high;        // of the colour scale
  int decimals;
  bool mean;               // the cells' means, else their shares
};

// One heat map in `area`: its title, the cells, the keys' values along the
// axes, and the colour scale on the right.
void paint_map(QPainter& p, const QRect& area, const PhaseChart& chart, const Map& map) {
  const report::PhaseDiagram& d = chart.diagram;
  const QFont text = chart_text_font(), bold = chart_axis_title_font();
  const QFontMetrics metrics(text);
  const int line = metrics.height();
  int widest_y = 0;
  for (const std::string& l : chart.y_labels) widest_y = std::max(widest_y, metrics.horizontalAdvance(QString::fromStdString(l)));
  const int left = area.left() + line + 8 + widest_y + 6;     // the key's name upright, then its values
  const int top = area.top() + line + 10;                      // the map's title
  const int bar = 14, bar_room = bar + 12 + metrics.horizontalAdvance("0000.00");
  const int right = area.right() - bar_room;
  const int bottom = area.bottom() - 2 * line - 12;            // the values, then the key's name
  // At least one pixel each way, so a small area still gives a valid rectangle and positive cell
  // sizes.
  const QRect plot(left, top, std::max(1, right - left), std::max(1, bottom - top));

  p.setFont(chart_title_font());
  p.setPen(Qt::black);
  p.drawText(QRect(area.left(), area.top(), area.width(), line + 6), Qt::AlignCenter,
             QString::fromStdString(map.title));

  const std::size_t columns = d.x().size(), rows = d.y().size();
  // Real-valued cell sizes let the columns tile the plot without rounding gaps; max(1, …) keeps an
  // empty axis from dividing by zero.
  const double w = static_cast<double>(plot.width()) / static_cast<double>(std::max<std::size_t>(1, columns));
  const double h = static_cast<double>(plot.height()) / static_cast<double>(std::max<std::size_t>(1, rows));
  // Numbers are written only when a cell fits "0.000" with 6 pixels to spare and is a line high;
  // on dense diagrams the colours stand alone.
  const bool numbers = w >= metrics.horizontalAdvance("0.000") + 6 && h >= line + 2;
  p.setFont(text);
  for (std::size_t c = 0; c < columns; ++c)
    for (std::size_t r = 0; r < rows; ++r) {
      const report::PhaseCell cell = d.cell(c, r);
      // The first row at the bottom, as on a graph's axis.
      const QRectF box(plot.left() + w * static_cast<double>(c), plot.bottom() + 1 - h * static_cast<double>(r + 1), w, h);
      const double value = map.mean ? cell.mean : cell.share_at_or_above;
      if (cell.runs == 0 || std::isnan(value)) {
        p.fillRect(box, QColor(225, 225, 225));
        continue;
      }
      // Maps the value to 0–1 of the scale and clamps it, so values beyond the scale take the end
      // colours; a scale with no width paints every cell mid-scale.
      const double f = map.high > map.low ? std::clamp((value - map.low) / (map.high - map.low), 0.0, 1.0) : 0.5;
      const QColor colour = heat_colour(f);
      p.fillRect(box, colour);
      if (numbers) {
        // White text on dark colours and black on light ones, with lightness 140 of 255 as the
        // cut.
        p.setPen(colour.lightness() < 140 ? Qt::white : Qt::black);
        p.drawText(box, Qt::AlignCenter, QString::fromStdString(fixed(value, map.decimals)));
      }
    }
  p.setPen(QColor(120, 120, 120));
  p.drawRect(plot);

  // The values of the keys, then their names.
  p.setPen(Qt::black);
  for (std::size_t c = 0; c < columns; ++c)
    p.drawText(QRectF(plot.left() + w * static_cast<double>(c), plot.bottom() + 4, w, line), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromStdString(chart.x_labels[c]));
  for (std::size_t r = 0; r < rows; ++r)
    p.drawText(QRectF(area.left() + line + 8, plot.bottom() + 1 - h * static_cast<double>(r + 1), widest_y, h),
               Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(chart.y_labels[r]));
  p.setFont(bold);
  p.drawText(QRect(plot.left(), plot.bottom() + line + 8, plot.width(), line + 4), Qt::AlignHCenter,
             QString::fromStdString(chart.x_key));
  p.save();
  // The y key's name is turned a quarter turn anticlockwise and centred on the plot's middle; save
  // and restore keep the rotation away from the colour bar drawn next.
  p.translate(area.left() + 2, plot.center().y());
  p.rotate(-90);
  p.drawText(QRect(-plot.height() / 2, 0, plot.height(), line + 4), Qt::AlignHCenter, QString::fromStdString(chart.y_key));
  p.restore();

  // The colour scale: low at the bottom.
  const QRect scale(right + 10, plot.top(), bar, plot.height());
  // One-pixel rows from the bottom up, each coloured by its height's fraction, so the bar runs
  // from 0 at the bottom to 1 at the top, matching the low and high labels.
  for (int y = 0; y < scale.height(); ++y)
    p.fillRect(QRect(scale.left(), scale.bottom() - y, bar, 1), heat_colour(static_cast<double>(y) / std::max(1, scale.height() - 1)));
  p.setPen(QColor(120, 120, 120));
  p.drawRect(scale);
  p.setFont(text);
  p.setPen(Qt::black);
  p.drawText(QRect(scale.right() + 4, scale.top() - line / 2, bar_room, line), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(fixed(map.high, map.decimals)));
  p.drawText(QRect(scale.right() + 4, scale.bottom() - line / 2, bar_room, line), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromStdString(fixed(map.low, map.decimals)));
}

}  // namespace

QColor heat_colour(double f) {
  // Five stops of a perceptually even scale from dark blue through green to yellow.
  static const QColor kStops[] = {QColor(68, 1, 84), QColor(59, 82, 139), QColor(33, 145, 140), QColor(94, 201, 98),
                                  QColor(253, 231, 37)};
  // NaN counts as 0. f is scaled to 0–4 over the four gaps between stops, i is the gap and t the
  // position in it; f = 4 would give i = 4, so i is held at 3 with t = 1, which is the last stop.
  f = std::clamp(std::isnan(f) ? 0.0 : f, 0.0, 1.0) * 4;
  const int i = std::min(3, static_cast<int>(f));
  const double t = f - i;
  const QColor& a = kStops[i];
  const QColor& b = kStops[i + 1];
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

std::string png_of_phase(const PhaseChart& chart, Scale scale, int decimals) {
  // Means of a share outcome use 0 to 1, a trait 0 to 10, and a free scale the smallest to largest
  // cell mean.
  Map mean{"Mean", 0, 1, decimals, true};
  if (scale == Scale::trait) mean.high = 10;
  if (scale == Scale::free) {
    mean.low = INFINITY;
    mean.high = -INFINITY;
    for (std::size_t c = 0; c < chart.diagram.x().size(); ++c)
      for (std::size_t r = 0; r < chart.diagram.y().size(); ++r) {
        const double v = chart.diagram.cell(c, r).mean;
        if (!std::isnan(v)) mean.low = std::min(mean.low, v), mean.high = std::max(mean.high, v);
      }
    // With no cell mean, low stays +infinity above high, and the scale falls back to 0 to 1.
    if (mean.low > mean.high) mean.low = 0, mean.high = 1;
  }
  char threshold[32];
  std::snprintf(threshold, sizeof threshold, "%g", chart.threshold);
  // Shares always use 0 to 1, written with two decimals.
  const Map share{std::string("Share of runs at or above ") + threshold, 0, 1, 2, false};

  QImage image(kPhaseWidth, kPhaseHeight, QImage::Format_ARGB32_Premultiplied);
  drawing::set_picture_resolution(image);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(chart_title_font());
    const int title = QFontMetrics(chart_title_font()).height() + 8;
    p.drawText(QRect(0, 4, kPhaseWidth, title), Qt::AlignCenter, QString::fromStdString(chart.title));
    const int half = kPhaseWidth / 2;
    paint_map(p, QRect(10, title + 8, half - 30, kPhaseHeight - title - 16), chart, mean);
    paint_map(p, QRect(half + 10, title + 8, half - 30, kPhaseHeight - title - 16), chart, share);
  }
  return png_of_image(image);
}

}  // namespace kivra::batch
