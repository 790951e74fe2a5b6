#pragma once
// The history chart as a picture: the black client area of the history window
// with its white plot frame and axis labels, and the dots of the samples. It
// needs only QtGui, so kivra-batch draws the same chart without a display.

#include <QImage>
#include <QRect>
#include <QString>
#include <array>

#include "ui/history_series.h"

namespace kivra::ui {

// Which series a sample draws, indexed by HistorySeries.
using SeriesSelection = std::array<bool, kHistorySeriesCount>;

class HistoryChart {
 public:
  static constexpr int kWidth = 559;
  static constexpr int kHeight = 272;

  // A black picture with the frame and the axis labels, and an empty plot.
  HistoryChart();

  // Blanks everything inside the white frame: (25, 96) to (527, 248), right
  // and bottom edges excluded.
  void clear_plot();
  // The dots of sample k in draw order, each series only when selected.
  void plot_sample(const THistorySample& sample, int k, const SeriesSelection& drawn);
  // The pixels that plot_sample may change for sample k.
  static QRect sample_column(int k);
  static QRect plot_area();

  const QImage& image() const { return image_; }

  // The chart as it is saved: this picture with the captions of the series
  // in `captioned`, in their colours where the window has its check boxes,
  // and the run length where the window has its n_cyclesLabel. Its text is
  // drawn in the pictures' own font (picture_font.h), never in the user's.
  QImage picture(const SeriesLayout& layout, const SeriesSelection& captioned, const QString& cycles) const;

 private:
  void draw_frame_and_axes();

  QImage image_;
};

// The run length that n_cyclesLabel shows: n_cycles above 600, else "600".
QString history_cycles_text(int n_cycles);

// The whole history of a finished run, every series that the game settings
// show, with its captions: the picture kivra-batch saves, and the desktop's
// saved chart when every box is checked. The samples are
// numbered from 1, as the run keeps them: samples[1] .. samples[count].
QImage history_chart_of_run(const TSimParams& p, const THistorySample* samples, int count);

}  // namespace kivra::ui
