#pragma once
// The main window: a small control strip that stays on top, with the Run and
// Options buttons, the two tool buttons of the world view, the progress bar
// that doubles as the delay switch, and the menus Program, Study, View and Help.
// A run executes inside the Run handler; the commands that arrive while it
// goes on act between turns.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QProgressBar>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/cycle_driver.h"
#include "engine/simulation.h"
#include "settings/options_model.h"
#include "ui/windows.h"

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

namespace kivra::ui {

class DesktopServices;
class StudyMenu;

// The progress bar reports the release of a mouse button on it.
class DelaySwitchBar : public QProgressBar {
  Q_OBJECT

 public:
  using QProgressBar::QProgressBar;

 signals:
  void released();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(Simulation& sim, Windows& windows, DesktopServices& services);

  // Saves the settings; the program sets it once the settings place is known.
  void set_settings_saver(std::function<void()> save) { save_settings_ = std::move(save); }

  // The commands, named after control and event.
  void run_button_click();
  void options_button_click();
  void progress_bar_mouse_up();
  void new_agent_button_click();
  void options_menu_click();
  void exit_menu_click();
  void history_menu_click();
  void news_menu_click();
  void world_menu_click();
  void about_menu_click();
  // The Program menu's "Save Run…" and "Continue Saved Run…" are offered
  // when they can act: a paused run to save, no run to load over.
  void enable_saved_run_items();

  // What a run shows on the strip.
  void show_run_started();
  void show_pause_state(bool paused);
  void show_run_ended();
  // The bar fills with the cycles completed of the run's cycles, so that it
  // is full when a run has done all its cycles, however many samples it took.
  void show_progress(const Simulation& sim);
  void set_progress(int value) { progress_bar_->setValue(value); }
  void reset_progress() { set_progress(0); }

  // The caption and the application's title by the choice of games, both
  // on the main window's title bar: "Kivra — Collective Action and
  // Prisoner's Dilemma". The other windows keep their own short titles,
  // readable in the width of their title bars.
  void set_titles(const WindowTexts& texts);

  // The View menu's check marks, set by the options dialog's apply.
  void set_world_checked(bool on);
  void set_news_checked(bool on);
  void set_history_checked(bool on);
  // From now on the View menu's marks follow the World, News and History
  // windows whatever shows or hides them, so they always tell what is on screen.
  void follow_window_visibility();

  // The seed of the run in progress, else of the last run; none before the
  // first run. Shown beside the menus, so that a run seen on screen can be
  // replayed with the options' "Choose" seed.
  std::optional<int32_t> run_seed() const { return run_seed_; }
  void show_run_seed(int32_t seed);
  QLabel* seed_label() const { return seed_label_; }

  QPushButton* run_button() const { return run_button_; }
  QPushButton* options_button() const { return options_button_; }
  QToolButton* obstacles_button() const { return obstacles_button_; }
  QToolButton* new_agent_button() const { return new_agent_button_; }
  DelaySwitchBar* progress_bar() const { return progress_bar_; }
  QAction* world_action() const { return world_action_; }
  QAction* news_action() const { return news_action_; }
  QAction* history_action() const { return history_action_; }
  QAction* save_run_action() const { return save_run_action_; }
  QAction* continue_run_action() const { return continue_run_action_; }
  StudyMenu* study_menu() const { return study_menu_; }
  bool run_in_progress() const { return in_run_handler_; }

 signals:
  // The main window has closed for good: the program ends.
  void program_ends();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_menus();
  void build_strip();
  void open_options_dialog();
  void show_outcome_of_run(const RunOutcome& outcome);
  void keep_the_keyboard();
  // The new-agent button: "Clear" between runs, the agent's picture during one.
  void show_agent_button_for_run(bool during_run);
  // Closing with a run under way: the run pauses between two turns, and the
  // user chooses to save it first, to quit, or to go on.
  void ask_before_quitting();

  Simulation& sim_;
  Windows& windows_;
  DesktopServices& services_;
  std::function<void()> save_settings_;

  QPushButton* run_button_ = nullptr;
  QPushButton* options_button_ = nullptr;
  QToolButton* obstacles_button_ = nullptr;
  QToolButton* new_agent_button_ = nullptr;
  DelaySwitchBar* progress_bar_ = nullptr;
  QAction* world_action_ = nullptr;
  QAction* news_action_ = nullptr;
  QAction* history_action_ = nullptr;
  QAction* save_run_action_ = nullptr;
  QAction* continue_run_action_ = nullptr;
  StudyMenu* study_menu_ = nullptr;
  QLabel* seed_label_ = nullptr;
  std::optional<int32_t> run_seed_;
  // Since the Stop click: a second click of a double click that lands on the
  // same button, by then "Options" again, is not a click of its own.
  QElapsedTimer since_stop_;

  bool in_run_handler_ = false;
  bool close_after_run_ = false;
  bool quit_question_pending_ = false;
  bool quit_confirmed_ = false;
  bool settings_saved_ = false;
};

}  // namespace kivra::ui
