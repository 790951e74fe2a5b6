#include "ui/saved_runs.h"

#include <QDir>
#include <QTemporaryDir>

#include "study/run_replay.h"

#include <QString>
#include <filesystem>
#include <system_error>

#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/detailed_table.h"
#include "settings/start_up.h"
#include "ui/desktop_services.h"
#include "ui/history_window.h"
#include "ui/main_window.h"
#include "ui/news_window.h"
#include "ui/options_dialog.h"
#include "ui/world_view.h"

namespace kivra::ui {

namespace {

const char* const kSavedRunFilter = "Saved runs (*.checkpoint);;All files (*)";

// Every window as the loaded run stood: its settings in the options dialog
// and applied as the settings file's are at start-up (titles, series,
// windows shown), its world, its news, its history and its seed.
void show_loaded_run(Simulation& sim, Windows& windows, DesktopServices& services) {
  if (windows.options) {
    const StartUpReport report =
        apply_settings_at_start_up(sim, windows.options->model(), sim.output.decimal_separator);
    windows.options->show_model();
    windows.options->act_on(report.apply.effects);
    if (report.apply.failure)
      services.show_message(windows.main, QString::fromStdString(report.apply.failure->message));
  }
  size_world_view(sim, windows);
  if (sim.params.show_world) redraw_world(sim, windows);
  if (windows.news) {
    windows.news->set_news_layout(sim.params.ca_only);
    windows.news->reset_news();
    windows.news->show_news_agents();
    if (sim.history_len > 0) windows.news->draw_news();
  }
  if (windows.history) {
    windows.history->show_run_loaded();
    windows.history->see_history_button_click();
  }
  if (windows.main) {
    windows.main->show_run_seed(sim.run.seed);
    if (windows.options) windows.options->offer_seed(sim.run.seed);
    windows.main->show_progress(sim);
  }
}

}  // namespace

bool saved_run_waiting(const Simulation& sim) { return !sim.running && sim.place != RunPlace::elsewhere; }

bool run_can_be_saved(const Simulation& sim) { return sim.paused && can_save_run(sim); }

bool save_run_menu_click(Simulation& sim, Windows& windows, DesktopServices& services) {
  if (!run_can_be_saved(sim)) return false;
  // Named after the cycles completed, as News shows them.
  const QString name = QString("kivra_seed%1_cycle%2.checkpoint").arg(sim.run.seed).arg(cycles_completed(sim));
  const QString path = services.save_file_name(windows.main, "Save Run", name, kSavedRunFilter);
  if (path.isEmpty()) return false;
  const std::string failure = save_checkpoint(sim, path.toStdString());
  if (failure.empty()) return true;
  services.show_message(windows.main, QString::fromStdString("The run was not saved: " + failure));
  return false;
}

void continue_saved_run_menu_click(Simulation& sim, Windows& windows, DesktopServices& services) {
  if (sim.running) return;
  const QString path = services.open_file_name(windows.main, "Continue Saved Run", kSavedRunFilter);
  if (path.isEmpty()) return;
  continue_saved_run(sim, windows, services, path);
}

bool continue_saved_run(Simulation& sim, Windows& windows, DesktopServices& services, const QString& path) {
  if (sim.running) return false;
  // A checkpoint is read never through a symbolic link; the file the user
  // chose (or named on the command line) is the one the link names.
  std::error_code ec;
  const std::filesystem::path chosen = path.toStdString();
  const std::filesystem::path file = std::filesystem::canonical(chosen, ec);
  const CheckpointLoad load = load_checkpoint(sim, (ec ? chosen : file).string());
  if (!load.loaded()) {
    services.show_message(windows.main, QString::fromStdString(load.message));
    return false;
  }
  show_loaded_run(sim, windows, services);
  return true;
}

QString open_study_run(Simulation& sim, Windows& windows, DesktopServices& services, const QString& run_dir,
                       std::optional<int32_t> cycle, const QString& out) {
  if (sim.running) return {};
  QString folder = out;
  if (folder.isEmpty()) {
    QTemporaryDir made(QDir::temp().filePath("kivra-replay-XXXXXX"));
    made.setAutoRemove(false);  // the replay's tables are the user's to keep
    if (!made.isValid()) {
      services.show_message(windows.main, "No folder for the replay: " + made.errorString());
      return {};
    }
    folder = made.path();
  }
  const study::ReplayedRun replayed = study::replay_study_run(run_dir.toStdString(), cycle, folder.toStdString());
  if (!replayed.refusal.empty()) {
    services.show_message(windows.main, "The run cannot be opened: " + QString::fromStdString(replayed.refusal));
    return {};
  }
  // The checkpoint goes on with the tables of the replay's folder.
  sim.output.dir = folder.toStdString();
  sim.output.decimal_separator = replayed.decimal_separator;
  // A study's runs were never paced: the settings they record keep the
  // default delay of 300 ms, under which Run would take minutes where the
  // user asked for no delay. The pace is the windows', not the run's (it
  // changes no draw), so the replay goes on at the pace the user had.
  const int16_t delay = sim.params.delay;
  if (!continue_saved_run(sim, windows, services, QString::fromStdString(replayed.checkpoint.string()))) return {};
  sim.params.delay = delay;
  return folder;
}

void forget_saved_run(Simulation& sim) {
  if (!saved_run_waiting(sim)) return;
  // The rows the loaded run held in memory go with it; the table file keeps
  // what had been written when the run was saved.
  abandon_detailed_table(sim);
  sim.place = RunPlace::elsewhere;
}

}  // namespace kivra::ui
