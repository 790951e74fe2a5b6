#pragma once
// The history window: the chart of the run's history samples, eleven check
// boxes that choose its series, and "Plot History Again", which redraws the
// whole history with the series chosen now. During a run the dots of each
// new sample are added as the statistics report it; the window keeps its
// picture, so a covered window shows it again when uncovered. Its
// right-button menu saves the chart as a PNG picture and the samples as CSV.

#include <QImage>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "engine/simulation.h"
#include "ui/history_chart.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace kivra::ui {

class DesktopServices;

class HistoryWindow : public QWidget {
  Q_OBJECT

 public:
  HistoryWindow(Simulation& sim, DesktopServices& services);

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

  // "Plot History Again" is disabled while a run goes on. A new run starts
  // a new history, and its run length goes on the axis.
  void show_run_started();
  void show_run_ended();
  // A saved run was loaded (and goes on later): its samples are those of the
  // chart. The saved run holds the samples but not the game settings of
  // each; the settings it was saved with tell which series they offer.
  void show_run_loaded();
  // A saved run goes on: the history goes on with it.
  void show_run_resumed();

  // Sample k has just been taken: the game settings of this moment decide
  // which series its saved line holds, whatever they are changed to later.
  void note_sample(int k);

  // The series whose dots are drawn now: box checked and shown, and the games
  // being played have them.
  SeriesSelection selected_series() const;
  // The chart as saved, at the window's size: the plot, the captions of the
  // series drawn where their boxes stand, in their colours, and the run
  // length; the text in the pictures' own font, not the user's.
  QImage picture_as_shown() const;
  // The samples of the run as CSV text (ui/history_csv.h).
  std::string samples_csv() const;
  // The right-button menu's entries: each asks for a file and saves.
  void save_chart_click();
  void save_data_click();

  const HistoryChart& chart() const { return chart_; }
  QCheckBox* series_box(HistorySeries s) const { return boxes_[static_cast<int>(s)]; }
  QPushButton* see_history_button() const { return see_history_button_; }
  QLabel* cycles_label() const { return cycles_label_; }
  QMenu* popup_menu() const { return menu_; }
  QAction* save_chart_item() const { return save_chart_item_; }
  QAction* save_data_item() const { return save_data_item_; }

 signals:
  // The user closed the window with its close box.
  void closed_by_user();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void build_menu();
  QString suggested_name(const char* suffix) const;

  Simulation& sim_;
  DesktopServices& services_;
  HistoryChart chart_;
  std::array<QCheckBox*, kHistorySeriesCount> boxes_{};
  QPushButton* see_history_button_;
  QLabel* cycles_label_;
  QMenu* menu_ = nullptr;
  QAction* save_chart_item_ = nullptr;
  QAction* save_data_item_ = nullptr;
  // What the game settings offered when each sample was taken, by sample number.
  std::vector<SeriesLayout> offered_;
  // The run length the axis shows while the chart shows a run's dots: a new
  // length chosen after the run waits for the next run.
  std::optional<int> pending_cycles_label_;
};

}  // namespace kivra::ui
