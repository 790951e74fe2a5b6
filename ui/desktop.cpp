#include "ui/desktop.h"

#include <QGuiApplication>
#include <QPushButton>
#include <string>

#include "settings/ini_file.h"
#include "settings/start_up.h"
#include "ui/about_box.h"
#include "ui/agent_info_window.h"
#include "ui/desktop_services.h"
#include "ui/help_browser.h"
#include "ui/help_keys.h"
#include "ui/history_window.h"
#include "ui/main_window.h"
#include "ui/new_agent_chooser.h"
#include "ui/news_window.h"
#include "ui/options_dialog.h"
#include "ui/world_picture_writer.h"
#include "ui/world_window.h"
#include "ui/world_interaction.h"
#include "ui/window_layout.h"
#include "ui/world_tools.h"
#include "ui/world_view.h"

namespace kivra::ui {

namespace {

std::string settings_unreadable_message(const std::filesystem::path& file, const std::string& why) {
  return "The settings file " + file.string() + " cannot be read: " + why +
         ". The program starts with the default settings.";
}

// `error` names the file and the system's reason.
std::string settings_not_saved_message(const std::string& error) {
  return "The settings could not be saved to " + error + ".";
}

}  // namespace

QString first_start_message() { return QString(kFirstTimeMessage) + "\n\n" + kFullSpeedHint; }

Desktop::Desktop(DesktopServices& services, std::filesystem::path settings_file)
    : services_(services),
      settings_file_(std::move(settings_file)),
      sim_(make_simulation()),
      frontend_(*sim_, windows_, services_) {
  QGuiApplication::setApplicationDisplayName("Kivra");
  sim_->frontend = &frontend_;
  sim_->output.decimal_separator = user_decimal_separator();

  // The windows in their fixed order; the main window comes first.
  main_ = std::make_unique<MainWindow>(*sim_, windows_, services_);
  windows_.main = main_.get();
  about_ = std::make_unique<AboutBox>();
  windows_.about = about_.get();
  history_ = std::make_unique<HistoryWindow>(*sim_, services_);
  windows_.history = history_.get();
  world_ = std::make_unique<WorldWindow>();
  windows_.world = world_.get();
  agent_info_ = std::make_unique<AgentInfoWindow>();
  windows_.agent_info = agent_info_.get();
  news_ = std::make_unique<NewsWindow>(*sim_);
  windows_.news = news_.get();
  new_agent_ = std::make_unique<NewAgentChooser>(*sim_, windows_);
  windows_.new_agent = new_agent_.get();
  picture_writer_ = std::make_unique<WorldPictureWriter>();
  windows_.picture_writer = picture_writer_.get();
  options_ = std::make_unique<OptionsDialog>(*sim_, windows_, services_);
  windows_.options = options_.get();
  help_ = std::make_unique<HelpBrowser>();
  windows_.help = help_.get();
  assign_help_topics(windows_);
  help_key_ = std::make_unique<HelpKey>(windows_);

  // The close boxes of the history and news windows act as their View menu entries.
  QObject::connect(history_.get(), &HistoryWindow::closed_by_user, main_.get(), [this] {
    if (main_->history_action()->isChecked()) main_->history_action()->trigger();
  });
  QObject::connect(news_.get(), &NewsWindow::closed_by_user, main_.get(), [this] {
    if (main_->news_action()->isChecked()) main_->news_action()->trigger();
  });
  QObject::connect(news_.get(), &NewsWindow::help_requested, help_.get(), [this] { help_->show_topic("news_window"); });
  QObject::connect(about_.get(), &AboutBox::documentation_requested, help_.get(), &HelpBrowser::show_contents);

  windows_.world_interaction = new WorldInteraction(*sim_, windows_, *world_, services_);  // owned by the world window
  QObject::connect(world_.get(), &WorldWindow::closed_by_user, main_.get(),
                   [this] { world_window_closed(*sim_, windows_); });
  main_->set_settings_saver([this] { save_settings(); });
  main_->follow_window_visibility();
  services_.set_main_window(main_.get());
  layout_ = std::make_unique<WindowLayout>(windows_);
  windows_.layout = layout_.get();
}

Desktop::~Desktop() {
  windows_.layout = nullptr;
  // The simulation outlives the windows; its events must not reach them as they go.
  sim_->frontend = &sim_->headless;
}

void Desktop::start() {
  load_settings();
  main_->show();
  main_->activateWindow();
  main_->run_button()->setFocus();
}

void Desktop::place_windows() {
  agent_info_->setFixedHeight(440);
  layout_->place_all();
}

void Desktop::load_settings() {
  place_windows();
  options_->set_output_file_labels();
  // The dialog's lists start preselected (delay "200", traits "5", vision "2").
  IniFile file;
  file.load(settings_file_);
  const LoadedSettings loaded = read_settings(file, sim_->params);
  // A file that is there but is no settings (a folder, binary data) gives the
  // defaults, as a missing one does; the user learns why the settings are gone.
  if (!file.read_error().empty())
    services_.show_message(main_.get(),
                           QString::fromStdString(settings_unreadable_message(settings_file_, file.read_error())));
  new_agent_->set_positions(loaded.new_agent);
  if (loaded.first_time) {
    services_.exec_modal(*about_);
    services_.show_message(main_.get(), first_start_message());
  }
  // The dialog is hidden: a failed check shows its message and nothing more.
  const StartUpReport report = apply_settings_at_start_up(*sim_, options_->model(), sim_->output.decimal_separator);
  size_world_view(*sim_, windows_);
  options_->show_model();
  options_->act_on(report.apply.effects);
  // An apply stopped by a failed check has not shown every window; the View
  // menu's marks tell what is on screen, not what was meant to be.
  main_->set_world_checked(world_->isVisible());
  main_->set_news_checked(news_->isVisible());
  main_->set_history_checked(history_->isVisible());
  if (report.apply.failure) services_.show_message(main_.get(), QString::fromStdString(report.apply.failure->message));
}

void Desktop::save_settings() {
  // A save stopped by a field that is not a number keeps the keys before it
  // and closes quietly; a file that cannot be written is reported, and the
  // program closes all the same.
  const SettingsSaved saved = kivra::save_settings(settings_file_, sim_->params, options_->model(), new_agent_->positions());
  if (!saved.error.empty())
    services_.show_message(main_.get(), QString::fromStdString(settings_not_saved_message(saved.error)));
}

}  // namespace kivra::ui
