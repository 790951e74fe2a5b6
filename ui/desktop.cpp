#include "ui/desktop.h"

#include <QDir>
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

// A settings file that cannot be read is moved aside before anything could
// be saved over it; the user learns where it went.
std::string settings_unreadable_message(const std::filesystem::path& file, const std::string& why,
                                        const SetAside& kept) {
  std::string message = "The settings file " + file.string() + " cannot be read: " + why + ". ";
  if (!kept.kept_as.empty())
    message += "It is kept as " + kept.kept_as.string() + ", and the settings are saved anew in its place. ";
  else if (!kept.error.empty())
    message += "It could not be moved aside (" + kept.error + "), so the settings will not be saved over it. ";
  return message + "The program starts with the default settings.";
}

// Said once: on the first start with settings kept in the user's folder
// because the file beside the program cannot be written.
std::string settings_moved_message(const SettingsPlace& place) {
  return "Your settings are kept in " + place.file.string() + ": the settings file beside the program, " +
         place.starting_values->string() + ", cannot be written. This first start takes its values.";
}

// `error` names the file and the system's reason.
std::string settings_not_saved_message(const std::string& error) {
  return "The settings could not be saved to " + error + ".";
}

}  // namespace

QString first_start_message(const std::filesystem::path& settings_file) {
  return QString(kFirstTimeMessage) + "\n\n" + kFullSpeedHint + "\n\nYour settings are kept in " +
         QString::fromStdString(settings_file.string()) + ".";
}

Desktop::Desktop(DesktopServices& services, SettingsPlace settings)
    : services_(services),
      settings_(std::move(settings)),
      sim_(make_simulation()),
      frontend_(*sim_, windows_, services_) {
  // The window system would add the application's name to every title bar,
  // which leaves a small window's title unreadable ("News … emma"); the main
  // window carries the program's full title itself.
  QGuiApplication::setApplicationDisplayName(QString());
  sim_->frontend = &frontend_;
  sim_->output.decimal_separator = user_decimal_separator();
  // The tables go to the working folder, named in full in every message.
  sim_->output.dir = QDir::currentPath().toStdString();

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
  const std::filesystem::path read_from = settings_.read_from();
  IniFile file;
  file.load(read_from);
  const LoadedSettings loaded = read_settings(file, sim_->params);
  // A file that is there but is no settings (a folder, binary data) gives the
  // defaults, as a missing one does; it is kept, and the user learns why the
  // settings are gone and where the file went.
  if (!file.read_error().empty()) {
    const SetAside kept = read_from == settings_.file ? set_aside_unreadable_settings(settings_.file) : SetAside{};
    services_.show_message(main_.get(),
                           QString::fromStdString(settings_unreadable_message(read_from, file.read_error(), kept)));
  } else if (read_from != settings_.file) {
    services_.show_message(main_.get(), QString::fromStdString(settings_moved_message(settings_)));
  }
  new_agent_->set_positions(loaded.new_agent);
  if (loaded.first_time) {
    services_.exec_modal(*about_);
    services_.show_message(main_.get(), first_start_message(settings_.file));
  }
  // The dialog is hidden: what the apply refused or changed is told in one
  // message, naming the file.
  const StartUpReport report = apply_settings_replacing_refused_values(
      *sim_, options_->model(), sim_->output.decimal_separator, read_from.string());
  size_world_view(*sim_, windows_);
  options_->show_model();
  options_->act_on(report.apply.effects);
  // An apply stopped by a failed check has not shown every window; the View
  // menu's marks tell what is on screen, not what was meant to be.
  main_->set_world_checked(world_->isVisible());
  main_->set_news_checked(news_->isVisible());
  main_->set_history_checked(history_->isVisible());
  QStringList told;
  for (const std::string& r : report.replaced) told << QString::fromStdString(r);
  for (const std::string& n : report.notes) told << QString::fromStdString(n);
  if (!told.isEmpty()) services_.show_message(main_.get(), told.join("\n\n"));
}

void Desktop::save_settings() {
  // A save stopped by a field that is not a number keeps the keys before it
  // and closes quietly; a file that cannot be written is reported, and the
  // program closes all the same.
  const SettingsSaved saved = kivra::save_settings(settings_.file, sim_->params, options_->model(), new_agent_->positions());
  if (!saved.error.empty())
    services_.show_message(main_.get(), QString::fromStdString(settings_not_saved_message(saved.error)));
}

}  // namespace kivra::ui
