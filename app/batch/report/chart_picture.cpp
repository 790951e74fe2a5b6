#include "app/batch/report/chart_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "app/batch/offscreen_drawing.h"

namespace kivra::batch {

namespace {

// Every text of a chart in the pictures' own font, at sizes of its own.
QFont title_font() { return drawing_font(14, true); }
QFont text_font() { return drawing_font(12); }
QFont axis_title_font() { return drawing_font(12, true); }

void set_axis_fonts(QAbstractAxis& axis) {
  axis.setLabelsFont(text_font());
  axis.setTitleFont(axis_title_font());
}

// Colours that readers with any common form of colour blindness tell apart
// (Okabe and Ito's), black last.
const QColor kLineColours[] = {QColor(0, 114, 178),  QColor(213, 94, 0),   QColor(0, 158, 115),
                               QColor(204, 121, 167), QColor(230, 159, 0), QColor(86, 180, 233),
                               QColor(0, 0, 0)};

QColor colour_of_line(std::size_t i) { return kLineColours[i % std::size(kLineColours)]; }

// Where the band is not defined (a single run) it has no width.
double or_mean(double edge, const ChartPoint& p) { return std::isnan(edge) ? p.spread.mean : edge; }

struct Range {
  double low = INFINITY, high = -INFINITY;
  void add(double v) {
    if (std::isnan(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
};

// The round number (1, 2 or 5 times a power of ten, at least 1) nearest above `raw`.
double round_step(double raw) {
  if (!(raw > 1)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0})
    if (f * power >= raw) return f * power;
  return 10 * power;
}

QAbstractAxis* x_axis_of(const ChartModel& model, QChart& chart) {
  Range r;
  for (const auto& [x, label] : model.x_labels) r.add(x);
  for (const ChartLine& l : model.lines)
    for (const ChartPoint& p : l.points) r.add(p.x);
  if (r.low > r.high) r = {0, 1};
  if (model.x_labels.empty()) {
    // Cycles from 0 to the last, ticks at round numbers: 0, 200, ... 1200.
    const double step = round_step(r.high / 6);
    const double end = std::max(1.0, std::ceil(r.high / step)) * step;
    auto* axis = new QValueAxis(&chart);
    axis->setRange(0, end);
    axis->setTickCount(static_cast<int>(std::lround(end / step)) + 1);
    axis->setLabelFormat("%.0f");
    axis->setTitleText(QString::fromStdString(model.x_title));
    set_axis_fonts(*axis);
    return axis;
  }
  // The labels stand at the key's values; a little room on either side keeps
  // the first and last points off the frame.
  const double pad = r.high > r.low ? (r.high - r.low) * 0.06 : 0.5;
  auto* axis = new QCategoryAxis(&chart);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  axis->setStartValue(r.low - pad);
  std::vector<std::pair<double, std::string>> labels = model.x_labels;
  std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [x, label] : labels) axis->append(QString::fromStdString(label), x);
  axis->setRange(r.low - pad, r.high + pad);
  axis->setTitleText(QString::fromStdString(model.x_title));
  set_axis_fonts(*axis);
  return axis;
}

QValueAxis* y_axis_of(const ChartModel& model, QChart& chart) {
  auto* axis = new QValueAxis(&chart);
  axis->setTitleText(QString::fromStdString(model.y_title));
  set_axis_fonts(*axis);
  if (model.scale == Scale::share) {
    axis->setRange(0, 1);
    axis->setTickCount(6);
    axis->setLabelFormat("%.1f");
  } else if (model.scale == Scale::trait) {
    axis->setRange(0, 10);
    axis->setTickCount(6);
    axis->setLabelFormat("%.0f");
  } else {
    Range r;
    for (const ChartLine& l : model.lines)
      for (const ChartPoint& p : l.points) {
        r.add(p.spread.mean);
        r.add(band_low(p, model.band));
        r.add(band_high(p, model.band));
      }
    if (r.low > r.high) r = {0, 1};
    const double pad = r.high > r.low ? (r.high - r.low) * 0.05 : 1;
    axis->setRange(r.low - pad, r.high + pad);
    axis->applyNiceNumbers();
  }
  return axis;
}

// The width the legend's names take in a row: each with its marker and spacing.
int legend_row_width(const ChartModel& model, const QFont& font) {
  const QFontMetrics metrics(font);
  int width = 0;
  for (const ChartLine& line : model.lines)
    width += metrics.horizontalAdvance(QString::fromStdString(line.label)) + 3 * metrics.height();
  return width;
}

}  // namespace

int chart_width(const ChartModel& model) {
  if (model.x_labels.empty()) return kWideChartWidth;
  return legend_row_width(model, text_font()) > kChartWidth - 40 ? kWideChartWidth : kChartWidth;
}

std::unique_ptr<QChart> qt_chart_of(const ChartModel& model) {
  auto chart = std::make_unique<QChart>();
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(6, 6, 6, 6));
  chart->setTitleFont(title_font());
  chart->setTitle(QString::fromStdString(model.title).toHtmlEscaped());
  chart->legend()->setFont(text_font());
  chart->legend()->setAlignment(Qt::AlignBottom);

  QAbstractAxis* x = x_axis_of(model, *chart);
  QValueAxis* y = y_axis_of(model, *chart);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  const bool few_points = model.band == Band::ci95;
  for (std::size_t i = 0; i < model.lines.size(); ++i) {
    const ChartLine& line = model.lines[i];
    const QColor colour = colour_of_line(i);
    auto* upper = new QLineSeries(chart.get());
    auto* lower = new QLineSeries(chart.get());
    auto* mean = new QLineSeries(chart.get());
    for (const ChartPoint& p : line.points) {
      upper->append(p.x, or_mean(band_high(p, model.band), p));
      lower->append(p.x, or_mean(band_low(p, model.band), p));
      mean->append(p.x, p.spread.mean);
    }
    auto* band = new QAreaSeries(upper, lower);
    QColor fill = colour;
    fill.setAlpha(few_points ? 50 : 40);
    band->setBrush(fill);
    band->setPen(Qt::NoPen);
    band->setName(QString::fromStdString(line.label) + " band");
    chart->addSeries(band);
    mean->setName(QString::fromStdString(line.label));
    QPen pen(colour);
    pen.setWidthF(few_points ? 2.5 : 1.6);
    mean->setPen(pen);
    mean->setPointsVisible(few_points);
    mean->setMarkerSize(7);
    chart->addSeries(mean);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(mean)}) {
      s->attachAxis(x);
      s->attachAxis(y);
    }
    for (QLegendMarker* marker : chart->legend()->markers(band)) marker->setVisible(false);
  }
  // A single line named after the chart says nothing a legend should.
  chart->legend()->setVisible(!model.line_keys.empty() || model.lines.size() > 1);
  // Names too long for a row even under a wide chart go in a column on the right.
  if (legend_row_width(model, text_font()) > kWideChartWidth - 40)
    chart->legend()->setAlignment(Qt::AlignRight);
  return chart;
}

std::string png_of_chart(const ChartModel& model) {
  QGraphicsScene scene;
  QChart* chart = qt_chart_of(model).release();
  scene.addItem(chart);  // the scene owns it now
  const int width = chart_width(model);
  chart->resize(width, kChartHeight);
  // The chart lays itself out in posted events.
  QCoreApplication::sendPostedEvents();
  QImage image(width, kChartHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width, kChartHeight);
    scene.render(&painter, area, area);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) return "";
  return std::string(png.constData(), static_cast<std::size_t>(png.size()));
}

}  // namespace kivra::batch
