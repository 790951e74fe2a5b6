#include "report/chart_picture.h"

#include <QApplication>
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
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "drawing/offscreen_drawing.h"
#include "drawing/picture_resolution.h"

namespace kivra::batch {

namespace {


void set_axis_fonts(QAbstractAxis& axis) {
  axis.setLabelsFont(chart_text_font());
  axis.setTitleFont(chart_axis_title_font());
}

// Colours that readers with any common form of colour blindness tell apart
// (Okabe and Ito's), black last.
const QColor kLineColours[] = {QColor(0, 114, 178),  QColor(213, 94, 0),   QColor(0, 158, 115),
                               QColor(204, 121, 167), QColor(230, 159, 0), QColor(86, 180, 233),
                               QColor(0, 0, 0)};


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
  if (model.scatter && model.x_log && r.low > 0) {
    auto* axis = new QLogValueAxis(&chart);
    axis->setBase(10);
    // Whole decades, so that the axis has labels at both ends.
    axis->setRange(std::pow(10.0, std::floor(std::log10(r.low))), std::pow(10.0, std::ceil(std::log10(r.high))));
    axis->setLabelFormat("%g");
    axis->setMinorTickCount(8);
    axis->setTitleText(QString::fromStdString(model.x_title + " (log scale)"));
    set_axis_fonts(*axis);
    return axis;
  }
  if (model.scatter) {
    // A sampled key's values anywhere in its range.
    const double pad = r.high > r.low ? (r.high - r.low) * 0.04 : 0.5;
    auto* axis = new QValueAxis(&chart);
    axis->setRange(r.low - pad, r.high + pad);
    axis->applyNiceNumbers();
    axis->setLabelFormat("%g");
    axis->setTitleText(QString::fromStdString(model.x_title));
    set_axis_fonts(*axis);
    return axis;
  }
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
    if (model.y_range) {
      r.add(model.y_range->first);
      r.add(model.y_range->second);
    }
    for (const ChartLine& l : model.lines)
      for (const ChartPoint& p : l.points) {
        if (model.y_range) break;
        r.add(p.spread.mean);
        r.add(model.smoothed ? smoothed_low(p) : band_low(p, model.band));
        r.add(model.smoothed ? smoothed_high(p) : band_high(p, model.band));
      }
    if (r.low > r.high) r = {0, 1};
    const double pad = r.high > r.low ? (r.high - r.low) * 0.05 : 1;
    axis->setRange(r.low - pad, r.high + pad);
    axis->applyNiceNumbers();
  }
  return axis;
}

// The legends to lay out alike: every part's of a split chart, else the chart's own.
std::vector<std::vector<std::string>> legends_of(const ChartModel& model) {
  if (!model.part_legends.empty()) return model.part_legends;
  std::vector<std::string> labels;
  for (const ChartLine& line : model.lines) labels.push_back(line.label);
  return {labels};
}

// The width a legend's name takes with its marker and spacing.
int legend_entry_width(const std::string& label, const QFontMetrics& metrics) {
  return metrics.horizontalAdvance(QString::fromStdString(label)) + 3 * metrics.height();
}

// The width the widest of the legends takes in a row.
int legend_row_width(const ChartModel& model, const QFont& font) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const std::vector<std::string>& legend : legends_of(model)) {
    int width = 0;
    for (const std::string& label : legend) width += legend_entry_width(label, metrics);
    widest = std::max(widest, width);
  }
  return widest;
}

// The width the widest name of the legends takes in a column.
int legend_column_width(const ChartModel& model, const QFont& font) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const std::vector<std::string>& legend : legends_of(model))
    for (const std::string& label : legend) widest = std::max(widest, legend_entry_width(label, metrics));
  return widest;
}

}  // namespace

// Every text of a chart in the pictures' own font, at sizes of its own.
QFont chart_title_font() { return drawing::drawing_font(14, true); }
QFont chart_text_font() { return drawing::drawing_font(12); }
QFont chart_axis_title_font() { return drawing::drawing_font(12, true); }

// The colour of a line's place in the palette: those above first, then as
// many more as a split chart's combinations need, each its own hue (the
// golden angle apart, so neighbours differ most) at one of three lightnesses.
QColor colour_of_line(std::size_t i) {
  if (i < std::size(kLineColours)) return kLineColours[i];
  const std::size_t k = i - std::size(kLineColours);
  return QColor::fromHsl(static_cast<int>((k * 137 + 20) % 360), 170, 70 + 35 * static_cast<int>(k % 3));
}

int chart_width(const ChartModel& model) {
  if (model.x_labels.empty()) return kWideChartWidth;
  return legend_row_width(model, chart_text_font()) > kChartWidth - 40 ? kWideChartWidth : kChartWidth;
}

std::unique_ptr<QGuiApplication> make_chart_application(int& argc, char** argv) {
  return std::make_unique<QApplication>(argc, argv);
}

std::unique_ptr<QChart> report_chart(const std::string& title) {
  auto chart = std::make_unique<QChart>();
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(6, 6, 6, 6));
  chart->setTitleFont(chart_title_font());
  chart->setTitle(QString::fromStdString(title).toHtmlEscaped());
  chart->legend()->setFont(chart_text_font());
  chart->legend()->setAlignment(Qt::AlignBottom);
  return chart;
}

std::unique_ptr<QChart> qt_chart_of(const ChartModel& model) {
  std::unique_ptr<QChart> chart = report_chart(model.title);

  QAbstractAxis* x = x_axis_of(model, *chart);
  QValueAxis* y = y_axis_of(model, *chart);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // Outcomes: few points, drawn large, in their confidence band. Trajectories:
  // the mean at each cycle thin, and smoothed thick in its smoothed band.
  for (const ChartLine& line : model.lines) {
    const QColor colour = colour_of_line(line.colour);
    if (model.scatter) {
      auto* dots = new QScatterSeries(chart.get());
      const std::size_t n = line.points.size();
      const std::size_t drawn = std::min(n, kMostScatterDots);
      for (std::size_t i = 0; i < drawn; ++i) {
        const ChartPoint& p = line.points[i * n / drawn];
        dots->append(p.x, p.spread.mean);
      }
      QColor fill = colour;
      fill.setAlpha(drawn > 300 ? 90 : 200);
      dots->setColor(fill);
      dots->setBorderColor(Qt::transparent);
      dots->setMarkerSize(drawn > 300 ? 5 : 8);
      dots->setName(QString::fromStdString(line.label));
      chart->addSeries(dots);
      dots->attachAxis(x);
      dots->attachAxis(y);
      continue;
    }
    auto* upper = new QLineSeries(chart.get());
    auto* lower = new QLineSeries(chart.get());
    auto* mean = new QLineSeries(chart.get());
    QLineSeries* raw = model.smoothed ? new QLineSeries(chart.get()) : nullptr;
    for (const ChartPoint& p : line.points) {
      if (model.smoothed) {
        upper->append(p.x, std::isnan(p.smoothed_sd) ? p.smoothed_mean : smoothed_high(p));
        lower->append(p.x, std::isnan(p.smoothed_sd) ? p.smoothed_mean : smoothed_low(p));
        mean->append(p.x, p.smoothed_mean);
        raw->append(p.x, p.spread.mean);
      } else {
        upper->append(p.x, or_mean(band_high(p, model.band), p));
        lower->append(p.x, or_mean(band_low(p, model.band), p));
        mean->append(p.x, p.spread.mean);
      }
    }
    auto* band = new QAreaSeries(upper, lower);
    QColor fill = colour;
    fill.setAlpha(model.smoothed ? 36 : 50);
    band->setBrush(fill);
    band->setPen(Qt::NoPen);
    band->setName(QString::fromStdString(line.label) + " band");
    std::vector<QAbstractSeries*> series = {band};
    if (raw) {
      QColor thin = colour;
      thin.setAlpha(70);
      QPen pen(thin);
      pen.setWidthF(0.7);
      raw->setPen(pen);
      raw->setName(QString::fromStdString(line.label) + " at each cycle");
      series.push_back(raw);
    }
    mean->setName(QString::fromStdString(line.label));
    QPen pen(colour);
    pen.setWidthF(model.smoothed ? 2.6 : 2.5);
    mean->setPen(pen);
    mean->setPointsVisible(!model.smoothed);
    mean->setMarkerSize(7);
    series.push_back(mean);
    for (QAbstractSeries* s : series) {
      chart->addSeries(s);
      s->attachAxis(x);
      s->attachAxis(y);
      if (s != mean)
        for (QLegendMarker* marker : chart->legend()->markers(s)) marker->setVisible(false);
    }
  }
  // A single line named after the chart says nothing a legend should.
  chart->legend()->setVisible(!model.line_keys.empty() || model.lines.size() > 1);
  // Names too long for a row even under a wide chart go in a column on the
  // right, as wide for every part of a split chart.
  if (legend_row_width(model, chart_text_font()) > kWideChartWidth - 40) {
    chart->legend()->setAlignment(Qt::AlignRight);
    const int width = legend_column_width(model, chart_text_font());
    chart->legend()->setMinimumWidth(width);
    chart->legend()->setMaximumWidth(width);
  }
  return chart;
}

std::string png_of_chart(const ChartModel& model) {
  return png_of_qt_chart(qt_chart_of(model), chart_width(model), kChartHeight);
}

std::string png_of_qt_chart(std::unique_ptr<QChart> owned, int width, int height) {
  QGraphicsScene scene;
  QChart* chart = owned.release();
  scene.addItem(chart);  // the scene owns it now
  chart->resize(width, height);
  // The chart lays itself out in posted events.
  QCoreApplication::sendPostedEvents();
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  drawing::set_picture_resolution(image);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, width, height);
    scene.render(&painter, area, area);
  }
  return png_of_image(image);
}

std::string png_of_image(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) return "";
  return std::string(png.constData(), static_cast<std::size_t>(png.size()));
}

}  // namespace kivra::batch
