#pragma once
// The desktop program: the simulation, its Qt frontend and the nine windows,
// created in a fixed order and alive until the program ends; the start-up
// with the settings file, and the save when the main window closes.

#include <filesystem>
#include <QString>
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
class WindowLayout;

// How to run at full speed, told after the hint about F1 at the first start.
inline constexpr const char* kFullSpeedHint =
    "A run shows every encounter for a while (the delay, 300 ms at first), so a first run looks slow. "
    "To run at full speed, click the progress bar under the Run button (a second click brings the delay "
    "back), or choose 0 in the Delay list of the Options or of the world's right-click menu.";

// The first start's hint: the F1 key, how to run without the delay that
// shows each encounter (a newcomer's first run otherwise looks frozen), and
// where the settings are kept.
QString first_start_message(const std::filesystem::path& settings_file);

class Desktop {
 public:
  // The settings are read from and written to `settings.file`; a first
  // start there takes the values of `settings.starting_values`.
  Desktop(DesktopServices& services, SettingsPlace settings);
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
  WindowLayout& layout() { return *layout_; }
  WorldWindow& world_window() { return *windows_.world; }

 private:
  void place_windows();

  DesktopServices& services_;
  SettingsPlace settings_;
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
  std::unique_ptr<WindowLayout> layout_;
};

}  // namespace kivra::ui
