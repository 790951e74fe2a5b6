#pragma once
// A report's chart drawn by Qt Charts, offscreen: the mean of each line with
// its band, a legend below, the key's values as the labels of the x axis.
// Needs a Qt application on the offscreen platform (OffscreenDrawing).

#include <QGuiApplication>
#include <QtCharts/QChart>
#include <memory>
#include <string>

#include "report/chart_model.h"

namespace kivra::batch {

// The application Qt Charts draws under: Qt Widgets', on the offscreen
// platform Qt's command line names (for drawing::OffscreenDrawing).
std::unique_ptr<QGuiApplication> make_chart_application(int& argc, char** argv);

inline constexpr int kChartWidth = 640;  // two side by side on a page
inline constexpr int kWideChartWidth = 1280;
inline constexpr int kChartHeight = 400;

// The chart as Qt Charts holds it: for each line a QAreaSeries (its band)
// and then a QLineSeries (its mean), in the lines' order; a smoothed chart's
// band is the smoothed one, and a thin QLineSeries of the mean at each cycle
// comes between band and smoothed mean.
std::unique_ptr<QChart> qt_chart_of(const ChartModel& chart);

// The width of the chart's picture: trajectories over the cycles, and
// charts whose legend would not fit in a row under a narrow one, are wide.
int chart_width(const ChartModel& chart);

// The chart drawn on a white picture of chart_width x kChartHeight pixels,
// encoded as PNG; "" when it could not be encoded.
std::string png_of_chart(const ChartModel& chart);

// What the report's other pictures (strip_picture.h, phase_picture.h) share
// with its charts: the fonts, the colours of the lines, a Qt chart drawn on a
// white picture, a picture encoded as PNG ("" when it could not be).
QFont chart_title_font();
QFont chart_text_font();
QFont chart_axis_title_font();
QColor colour_of_line(std::size_t place);
// An empty chart with the report's title, margins, fonts and legend below.
std::unique_ptr<QChart> report_chart(const std::string& title);
std::string png_of_qt_chart(std::unique_ptr<QChart> chart, int width, int height);
std::string png_of_image(const QImage& image);

}  // namespace kivra::batch
