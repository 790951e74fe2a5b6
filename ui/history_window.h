#pragma once
// The history window: the chart of the run's history samples, eleven check
// boxes that choose its series, and "Plot History Again", which redraws the
// whole history with the series chosen now. During a run the dots of each
// new sample are added as the statistics report it; the window keeps its
// picture, so a covered window shows it again when uncovered.

#include <QWidget>
#include <array>

#include "engine/simulation.h"
#include "ui/history_chart.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kivra::ui {

class HistoryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HistoryWindow(Simulation& sim);

  // Blanks the plot inside the frame.
  void clear_history_chart();
  // The dots of sample k, each series when its box is checked and the
  // settings of this moment draw it.
  void plot_history_sample(int k);
  // "Plot History Again": the plot blanked, then samples 1..history_len.
  void see_history_button_click();

  // When the options are accepted: the series boxes shown, hidden and placed
  // for the choice of games, norms and kinship; the run length label.
  void place_series_boxes(const TSimParams& p);
  void set_cycles_label(int n_cycles);

  // "Plot History Again" is disabled while a run goes on.
  void show_run_started();
  void show_run_ended();

  const HistoryChart& chart() const { return chart_; }
  QCheckBox* series_box(HistorySeries s) const { return boxes_[static_cast<int>(s)]; }
  QPushButton* see_history_button() const { return see_history_button_; }
  QLabel* cycles_label() const { return cycles_label_; }

 signals:
  // The user closed the window with its close box.
  void closed_by_user();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Simulation& sim_;
  HistoryChart chart_;
  std::array<QCheckBox*, kHistorySeriesCount> boxes_{};
  QPushButton* see_history_button_;
  QLabel* cycles_label_;
};

}  // namespace kivra::ui
