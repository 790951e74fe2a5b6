#include "ui/qt_frontend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "engine/simulation.h"
#include "ui/desktop_services.h"
#include "ui/history_window.h"
#include "ui/main_window.h"
#include "ui/news_window.h"
#include "ui/options_dialog.h"
#include "ui/world_picture_writer.h"
#include "ui/world_view.h"

namespace kivra::ui {

void QtFrontend::wait_ms(unsigned ms) {
  QElapsedTimer clock;  // monotonic
  clock.start();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  while (clock.elapsed() < static_cast<qint64>(ms)) {
    // Sleep until an event comes or the time is up, whichever is first.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(static_cast<qint64>(ms) - clock.elapsed()));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

void QtFrontend::process_events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtFrontend::run_started(const Simulation&) {
  size_world_view(sim_, windows_);
  if (windows_.main) windows_.main->show_run_started();
  if (windows_.history) windows_.history->show_run_started();
  if (windows_.news) windows_.news->set_news_layout(sim_.params.ca_only);
  if (windows_.history) windows_.history->clear_history_chart();
  if (windows_.news) windows_.news->reset_news();
  // The run has fixed its seed by now, chosen or from the clock.
  if (windows_.main) windows_.main->show_run_seed(sim_.run.seed);
  if (windows_.options) windows_.options->offer_seed(sim_.run.seed);
}

// A saved run goes on: the windows already show it as it stood, so only the
// strip and the history window turn to a run in progress.
void QtFrontend::run_resumed(const Simulation& sim) {
  if (windows_.main) {
    windows_.main->show_run_started();
    windows_.main->show_progress(sim);
  }
  if (windows_.history) windows_.history->show_run_resumed();
}

void QtFrontend::first_population_created(const Simulation&) {
  TSimParams& p = sim_.params;
  // A run that updates the world once a cycle draws nothing during the turns:
  // the world view is off from here, and stays off after the run until the
  // user turns it on again.
  if (p.once_a_cycle) p.show_world = false;
  if (p.show_world) redraw_world(sim_, windows_);
}

void QtFrontend::pause_changed(const Simulation& sim) {
  if (windows_.main) windows_.main->show_pause_state(sim.paused);
}

// With once_a_cycle the redraw, and its wait of `delay`, paces the run.
void QtFrontend::cycle_ended(const Simulation&) {
  if (sim_.params.once_a_cycle) redraw_world(sim_, windows_);
}

void QtFrontend::run_ended(const Simulation&, RunEnd end) {
  if (windows_.main) windows_.main->show_run_ended();
  if (windows_.history) windows_.history->show_run_ended();
  // A run stopped by a failed table ends without the tone.
  if (end != RunEnd::io_error && sim_.params.play_sound) services_.play_end_of_run_tone();
}

// Only a delay of 10 ms and more leaves time to see an encounter.
void QtFrontend::encounter(const Simulation&, int a, bool a_defected, int b, bool b_defected) {
  if (sim_.params.show_world && sim_.params.delay > 9) show_encounter(sim_, windows_, a, a_defected, b, b_defected);
}

void QtFrontend::agent_moving(const Simulation&, int slot, int tx, int ty) {
  if (sim_.params.show_world) animate_move(sim_, windows_, slot, tx, ty);
}

// The move shown ended on the target, where the user has put something since:
// the agent is drawn back on its cell and the target as it now is.
void QtFrontend::agent_stayed(const Simulation&, int slot, int tx, int ty) {
  draw_agent(sim_, windows_, slot);
  draw_cell(sim_, windows_, tx, ty);
}

void QtFrontend::agent_born(const Simulation&, int slot) {
  if (sim_.params.show_world) draw_agent(sim_, windows_, slot);
}

void QtFrontend::agent_removed(const Simulation&, int x, int y) {
  if (sim_.params.show_world) paint_empty(sim_, windows_, x, y);
}

// The user is looking at the world when changing it by hand: the change shows
// at once, also while the world is not drawn during the turns.
void QtFrontend::cell_changed(const Simulation&, int x, int y) { draw_cell(sim_, windows_, x, y); }

void QtFrontend::population_changed(const Simulation&) {
  if (windows_.news && sim_.params.show_news) windows_.news->show_news_agents();
}

void QtFrontend::cycle_statistics(const Simulation& sim, bool history_sampled) {
  if (windows_.main) windows_.main->show_progress(sim);
  if (history_sampled) {
    if (windows_.history) windows_.history->note_sample(sim.history_len);
    if (windows_.history && sim_.params.show_history) windows_.history->plot_history_sample(sim.history_len);
  }
  if (windows_.news && sim_.params.show_news) windows_.news->draw_news();
}

// Drawn off screen, so pictures are taken whether or not the world is shown.
void QtFrontend::world_picture_due(const Simulation& sim) {
  if (windows_.picture_writer) windows_.picture_writer->save_world_picture(sim);
}

}  // namespace kivra::ui
