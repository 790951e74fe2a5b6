#pragma once
// The desktop program: the simulation, its Qt frontend and the nine windows,
// created in a fixed order and alive until the program ends; the start-up
// with the settings file, and the save when the main window closes.

#include <filesystem>
#include <memory>

#include "engine/simulation.h"
#include "settings/settings_file.h"
#include "ui/qt_frontend.h"
#include "ui/windows.h"

namespace kivra::ui {

class DesktopServices;
class HelpBrowser;
class HelpKey;
class HistoryWindow;
class NewsWindow;
class NewAgentChooser;
class AgentInfoWindow;

class Desktop {
 public:
  // The settings are read from and written to `settings_file`.
  Desktop(DesktopServices& services, std::filesystem::path settings_file);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // load_settings, then the main window is shown with the focus on Run.
  void start();

  // Places the windows, reads the settings file and applies it through the
  // options dialog hidden; on a first start shows the About box and the hint
  // about the F1 key first.
  void load_settings();
  // Writes every setting, from the parameters and the options dialog.
  void save_settings();

  Simulation& sim() { return *sim_; }
  Windows& windows() { return windows_; }
  MainWindow& main_window() { return *windows_.main; }
  OptionsDialog& options_dialog() { return *windows_.options; }
  WorldWindow& world_window() { return *windows_.world; }

 private:
  void place_windows();

  DesktopServices& services_;
  std::filesystem::path settings_file_;
  std::unique_ptr<Simulation> sim_;
  Windows windows_;
  QtFrontend frontend_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<AboutBox> about_;
  std::unique_ptr<HistoryWindow> history_;
  std::unique_ptr<WorldWindow> world_;
  std::unique_ptr<AgentInfoWindow> agent_info_;
  std::unique_ptr<NewsWindow> news_;
  std::unique_ptr<NewAgentChooser> new_agent_;
  std::unique_ptr<WorldPictureWriter> picture_writer_;
  std::unique_ptr<OptionsDialog> options_;
  std::unique_ptr<HelpBrowser> help_;
  std::unique_ptr<HelpKey> help_key_;  // F1 in any window
};

}  // namespace kivra::ui
