#pragma once
// A report's chart drawn by Qt Charts, offscreen: the mean of each line with
// its band, a legend below, the key's values as the labels of the x axis.
// Needs a Qt application on the offscreen platform (OffscreenDrawing).

#include <QtCharts/QChart>
#include <memory>
#include <string>

#include "app/batch/report/chart_model.h"

namespace kivra::batch {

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

}  // namespace kivra::batch
