/*
 * Draws a strip chart with Qt Charts and renders it to PNG. Each column sits at its index on a
 * category axis, and each of its values is a dot pushed sideways by strip_offset so that repeated
 * values stay apart. Past eight columns the chart is wide; when labels would crowd, they turn
 * upright and the picture is 100 pixels taller, and both choices come from upright_labels, which
 * in turn reads strip_chart_width. With a threshold, the dots split into two coloured series with
 * a dashed line at the threshold, and only then is the legend shown.
 */
#include "report/strip_picture.h"

#include <QFontMetrics>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "report/chart_csv.h"
#include "report/chart_picture.h"

namespace kivra::batch {

namespace {

// Whether the columns' labels would crowd each other lying flat.
bool upright_labels(const StripChart& strip) {
  const QFontMetrics metrics(chart_text_font());
  // Each column gets an equal share of the width less 120 pixels. A single label wider than 90 %
  // of that share turns every label upright; for instance, a 720-pixel chart with 6 columns gives
  // 100 each, so a 95-pixel label tips them all.
  const double per_column = (strip_chart_width(strip) - 120.0) / std::max<std::size_t>(1, strip.columns.size());
  return std::any_of(strip.columns.begin(), strip.columns.end(), [&](const StripColumn& c) {
    return metrics.horizontalAdvance(QString::fromStdString(c.label)) > per_column * 0.9;
  });
}

QScatterSeries* dots(QChart& chart, const QColor& colour, const QString& name) {
  auto* s = new QScatterSeries(&chart);
  QColor fill = colour;
  // A fill at 150 of 255 opacity lets stacked dots show through, while the border keeps the full
  // colour.
  fill.setAlpha(150);
  s->setColor(fill);
  s->setBorderColor(colour);
  s->setMarkerSize(7);
  s->setName(name);
  return s;
}

}  // namespace

double strip_offset(std::size_t i) {
  const double golden = 0.6180339887498949;
  // Fractional parts of multiples of the golden ratio spread evenly, and the offset stays in
  // [-0.3, 0.3), inside half the column spacing. So i = 0 gives -0.3, i = 1 gives about 0.071 and
  // i = 2 gives about -0.158.
  return (std::fmod(static_cast<double>(i) * golden, 1.0) - 0.5) * 0.6;
}

int strip_chart_width(const StripChart& strip) { return strip.columns.size() > 8 ? kWideChartWidth : kChartWidth; }

int strip_chart_height(const StripChart& strip) { return upright_labels(strip) ? kChartHeight + 100 : kChartHeight; }

std::unique_ptr<QChart> qt_strip_chart_of(const StripChart& strip) {
  std::unique_ptr<QChart> chart = report_chart(strip.title);

  auto* x = new QCategoryAxis(chart.get());
  x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // The axis runs from 0.6 before the first column to 0.6 after the last, so the column at index c
  // sits at value c.
  const double end = static_cast<double>(strip.columns.size()) - 0.4;
  x->setStartValue(-0.6);
  for (std::size_t c = 0; c < strip.columns.size(); ++c)
    x->append(QString::fromStdString(strip.columns[c].label), static_cast<double>(c));
  x->setRange(-0.6, end);
  x->setTitleText(QString::fromStdString(strip.x_title));
  x->setLabelsFont(chart_text_font());
  x->setTitleFont(chart_axis_title_font());
  if (upright_labels(strip)) x->setLabelsAngle(-90);
  x->setGridLineVisible(false);

  auto* y = new QValueAxis(chart.get());
  y->setTitleText(QString::fromStdString(strip.y_title));
  y->setLabelsFont(chart_text_font());
  y->setTitleFont(chart_axis_title_font());
  if (strip.scale == Scale::share) {
    y->setRange(0, 1);
    y->setTickCount(6);
    y->setLabelFormat("%.1f");
  } else if (strip.scale == Scale::trait) {
    y->setRange(0, 10);
    y->setTickCount(6);
    y->setLabelFormat("%.0f");
  } else {
    double low = INFINITY, high = -INFINITY;
    for (const StripColumn& c : strip.columns)
      for (double v : c.drawn) low = std::min(low, v), high = std::max(high, v);
    // The threshold is taken into the range so its line is always in view.
    if (strip.threshold) low = std::min(low, *strip.threshold), high = std::max(high, *strip.threshold);
    // With no values and no threshold the range stays inverted and falls back to 0..1. With values
    // that are all equal, the padding becomes 1; otherwise values from 2 to 12 pad by 0.5 to
    // 1.5..12.5 before nice numbers round the range.
    if (low > high) low = 0, high = 1;
    const double pad = high > low ? (high - low) * 0.05 : 1;
    y->setRange(low - pad, high + pad);
    y->applyNiceNumbers();
  }
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);

  std::vector<QAbstractSeries*> series;
  if (strip.threshold) {
    const QString at = QString::fromStdString(csv_number(*strip.threshold));
    QScatterSeries* above = dots(*chart, colour_of_line(0), "at or above " + at);
    QScatterSeries* below = dots(*chart, colour_of_line(1), "below " + at);
    for (std::size_t c = 0; c < strip.columns.size(); ++c)
      for (std::size_t i = 0; i < strip.columns[c].drawn.size(); ++i) {
        const double v = strip.columns[c].drawn[i];
        (v >= *strip.threshold ? above : below)->append(static_cast<double>(c) + strip_offset(i), v);
      }
    auto* line = new QLineSeries(chart.get());
    QPen pen(QColor(90, 90, 90));
    pen.setStyle(Qt::DashLine);
    pen.setWidthF(1.5);
    line->setPen(pen);
    line->setName("threshold " + at);
    line->append(-0.6, *strip.threshold);
    line->append(end, *strip.threshold);
    series = {above, below, line};
  } else {
    QScatterSeries* all = dots(*chart, colour_of_line(0), "runs");
    for (std::size_t c = 0; c < strip.columns.size(); ++c)
      for (std::size_t i = 0; i < strip.columns[c].drawn.size(); ++i)
        all->append(static_cast<double>(c) + strip_offset(i), strip.columns[c].drawn[i]);
    series = {all};
  }
  // Series are added only after both axes are on the chart, since attachAxis needs the series and
  // the axis both added to the chart.
  for (QAbstractSeries* s : series) {
    chart->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
  }
  chart->legend()->setVisible(strip.threshold.has_value());
  return chart;
}

std::string png_of_strip(const StripChart& strip) {
  return png_of_qt_chart(qt_strip_chart_of(strip), strip_chart_width(strip), strip_chart_height(strip));
}

}  // namespace kivra::batch
