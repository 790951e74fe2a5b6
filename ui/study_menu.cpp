/*
 * Builds the Study menu on the main window's menu bar and routes its five items to one
 * StudyDialog, made on first use, and to at most one StudyWindow at a time. New Study… and Open
 * Study… load a study into the dialog and show it; the dialog's run request comes back through
 * run_dialogs_study, which makes the study window. Open Study Folder… reads the plan a folder
 * records, parses it and checks its build, and makes a window that checks the folder's runs
 * instead of starting them. in_dialog_ is true for the span of the dialog's exec_modal call, so a
 * window made from inside the dialog is shown only after it closes.
 */
#include "ui/study_menu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "engine/simulation.h"
#include "settings/settings_file.h"
#include "study/study_file.h"
#include "study/run_preparation.h"
#include "study/study_plan.h"
#include "study/study_folder.h"
#include "ui/desktop_services.h"
#include "ui/options_dialog.h"
#include "ui/study_dialog.h"
#include "ui/study_run.h"
#include "ui/study_window.h"

namespace kivra::ui {

namespace {

// Each action gets an object name, so it can be found by name, and the same hint as both its
// status-bar tip and its tooltip.
QAction* item(QMenu* menu, const QString& caption, const QString& name, const QString& hint) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setStatusTip(hint);
  a->setToolTip(hint);
  return a;
}


}  // namespace

// The menu object is parented to `window`, so it lives as long as the main window; each item's
// triggered signal goes straight to its click method.
StudyMenu::StudyMenu(QMenuBar* bar, Simulation& sim, DesktopServices& services, QWidget* window)
    : QObject(window), sim_(sim), services_(services), window_(window) {
  QMenu* menu = bar->addMenu("S&tudy");
  menu->setObjectName("StudyMenu");
  connect(item(menu, "&New Study…", "NewStudyMenu", "Define a study: the settings to vary, their values, the runs"),
          &QAction::triggered, this, &StudyMenu::new_study_click);
  connect(item(menu, "&Open Study…", "OpenStudyMenu", "Open a study file (.kivrastudy)"), &QAction::triggered, this,
          &StudyMenu::open_study_click);
  connect(item(menu, "&Save Study As…", "SaveStudyAsMenu", "Save the study as a study file"), &QAction::triggered,
          this, &StudyMenu::save_study_as_click);
  menu->addSeparator();
  connect(item(menu, "&Run Study…", "RunStudyMenu", "Check the study and run it"), &QAction::triggered, this,
          &StudyMenu::run_study_click);
  connect(item(menu, "Open Study &Folder…", "OpenStudyFolderMenu", "See where a study's folder stands"),
          &QAction::triggered, this, &StudyMenu::open_study_folder_click);
}

// The dialog is kept once made, so it opens again on the last study, and its run_requested signal
// is connected only here, once, not on every show.
StudyDialog* StudyMenu::ready_dialog() {
  if (!dialog_) {
    dialog_ = new StudyDialog(services_, window_);
    connect(dialog_, &StudyDialog::run_requested, this, &StudyMenu::run_dialogs_study);
  }
  return dialog_;
}

// in_dialog_ tells show_study_window, which run_dialogs_study calls while the dialog is up, to
// leave the window hidden until this call returns.
void StudyMenu::show_dialog() {
  in_dialog_ = true;
  services_.exec_modal(*ready_dialog());
  in_dialog_ = false;
  // Run Study… closed the dialog: the study window comes now, above the
  // windows with the keyboard, rather than while the dialog still held them.
  if (study_window_ && !study_window_->isVisible()) show_study_window_now();
}

void StudyMenu::show_study_window_now() {
  study_window_->show();
  study_window_->raise();
  study_window_->activateWindow();
}

// A study without a name is titled by the dialog folder's last component, e.g. "/data/sweep1"
// gives "sweep1". The disk estimate is passed only when the dialog has one and a window was made.
void StudyMenu::run_dialogs_study() {
  const study::StudyFile st = dialog_->study();
  const QString name = st.name.empty() ? QFileInfo(dialog_->folder()).fileName() : QString::fromStdString(st.name);
  const std::optional<uint64_t> disk = dialog_->estimated_bytes();
  if (StudyWindow* window = show_study_window(name, dialog_->run_setup(), false); window && disk)
    window->set_disk_estimate(*disk);
}

// Only one study runs at a time: while the current window's study is under way, the user is told
// and that window brought forward, and null returned. Otherwise the old window is deleted; a
// QPointer whose window is already gone is null, and deleting null does nothing.
StudyWindow* StudyMenu::show_study_window(const QString& name, study::StudyRunSetup setup, bool from_folder) {
  if (study_window_ && study_window_->under_way()) {
    services_.show_message(window_, "A study is under way; stop it before another starts.");
    study_window_->show();
    study_window_->raise();
    return nullptr;
  }
  delete study_window_;
  study_window_ = new StudyWindow(name, std::move(setup), services_, window_);
  // A window's request to open a run reaches the opener set by set_run_opener; with none set, the
  // request is dropped.
  connect(study_window_, &StudyWindow::open_run_requested, this, [this](const QString& run_dir) {
    if (open_run_) open_run_(run_dir);
  });
  if (!in_dialog_) show_study_window_now();
  // A folder opened again is first checked against its records; a study from the dialog starts
  // running at once.
  if (from_folder)
    study_window_->mark_runs_done_in_folder();
  else
    study_window_->start();
  return study_window_;
}

void StudyMenu::stop_study_and_wait() {
  if (study_window_) study_window_->stop_and_wait();
}

void StudyMenu::new_study_click() {
  ready_dialog();
  // The study keeps the options as they are now, so that it runs the same
  // whatever the options become later.
  study::StudyFile st;
  // The settings list is made empty and then filled with every current setting's section, key and
  // value.
  st.embedded_settings.emplace();
  for (const SettingValue& v : setting_values(sim_.params)) st.embedded_settings->push_back({v.section, v.key, v.value});
  st.cycles = sim_.params.n_cycles;
  // With first_seed set, the study window shows seeds from the start, since it counts them known
  // whenever first_seed has a value.
  st.first_seed = 1;
  // The empty path: this study has no file yet, unlike open_study, which passes the file's
  // absolute path.
  dialog_->show_study(st, {}, sim_.params);
  has_study_ = true;
  show_dialog();
}

void StudyMenu::open_study_click() {
  const QString path = services_.open_file_name(window_, "Open Study", "Kivra studies (*.kivrastudy)");
  if (!path.isEmpty()) open_study(path);
}

void StudyMenu::open_study(const QString& path) {
  const study::ReadStudy read = study::read_study_file(path.toStdString());
  if (!read.study) {
    services_.show_message(window_, "The study cannot be opened: " + QString::fromStdString(read.refusal));
    return;
  }
  ready_dialog()->show_study(*read.study, QFileInfo(path).absoluteFilePath(), sim_.params);
  has_study_ = true;
  show_dialog();
}

void StudyMenu::save_study_as_click() {
  // With no study made or opened yet, Save As falls back to New Study, so the dialog never saves a
  // study it was not given.
  if (!has_study_) {
    new_study_click();
    return;
  }
  dialog_->save_as_click();
}

void StudyMenu::run_study_click() {
  // As with Save As, Run without a study goes to New Study instead.
  if (!has_study_) {
    new_study_click();
    return;
  }
  show_dialog();
  dialog_->run_click();
}

void StudyMenu::open_study_folder_click() {
  const QString folder = services_.folder_name(window_, "Open Study Folder", QDir::currentPath());
  if (!folder.isEmpty()) open_study_folder(folder);
}

// Each of the three steps (reading the recorded plan, parsing it, checking its build) ends in a
// message box naming what failed, and nothing is shown.
void StudyMenu::open_study_folder(const QString& folder) {
  std::string text;
  if (const std::string why = study::read_recorded_plan(folder.toStdString(), text); !why.empty()) {
    services_.show_message(window_, folder + " holds no study: " + QString::fromStdString(why));
    return;
  }
  std::string why;
  const std::optional<study::StudyPlan> plan = study::parse_plan(text, why);
  if (!plan) {
    services_.show_message(window_, folder + ": its plan cannot be read: " + QString::fromStdString(why));
    return;
  }
  // A folder of another results version (a newer program's, above all) is
  // shown nowhere, so that nothing here can add to it.
  if (const study::PlanningBuildCheck build = study::check_planning_build(folder.toStdString(), *plan); build.refused) {
    services_.show_message(window_, QString::fromStdString(build.message));
    return;
  }
  // The study as its folder records it, with the settings text it records.
  study::StudyRunSetup setup;
  setup.study = study::study_of(*plan);
  // The settings are the plan's own text, attributed to the plan file inside the folder, so the
  // study goes on as recorded and not with today's options.
  setup.study.embedded_settings =
      study::EmbeddedSettings{plan->settings_text, (std::filesystem::path(folder.toStdString()) / study::kPlanFile).string()};
  setup.out = folder.toStdString();
  // The thread count is the default of all cores but one.
  setup.jobs = StudyRun::default_jobs();
  setup.decimal_separator = plan->decimal_separator;
  // The window is titled by the folder's last component, and `true` has it check the folder
  // instead of starting the runs.
  show_study_window(QFileInfo(folder).fileName(), std::move(setup), true);
}

}  // namespace kivra::ui
