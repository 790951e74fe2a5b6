#include "ui/study_menu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include "engine/simulation.h"
#include "settings/settings_file.h"
#include "study/study_file.h"
#include "ui/desktop_services.h"
#include "ui/study_dialog.h"

namespace kivra::ui {

namespace {

QAction* item(QMenu* menu, const QString& caption, const QString& name, const QString& hint) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setStatusTip(hint);
  a->setToolTip(hint);
  return a;
}

// The plan a study folder records; a folder without it holds no study.
constexpr const char* kPlanFile = "sweep_plan.txt";

}  // namespace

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

void StudyMenu::show_dialog() {
  if (!dialog_) dialog_ = new StudyDialog(services_, window_);
  services_.exec_modal(*dialog_);
}

void StudyMenu::new_study_click() {
  if (!dialog_) dialog_ = new StudyDialog(services_, window_);
  // The study keeps the options as they are now, so that it runs the same
  // whatever the options become later.
  study::StudyFile st;
  st.embedded_settings.emplace();
  for (const SettingValue& v : setting_values(sim_.params)) st.embedded_settings->push_back({v.section, v.key, v.value});
  st.cycles = sim_.params.n_cycles;
  st.first_seed = 1;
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
  if (!dialog_) dialog_ = new StudyDialog(services_, window_);
  dialog_->show_study(*read.study, QFileInfo(path).absoluteFilePath(), sim_.params);
  has_study_ = true;
  show_dialog();
}

void StudyMenu::save_study_as_click() {
  if (!has_study_) {
    new_study_click();
    return;
  }
  dialog_->save_as_click();
}

void StudyMenu::run_study_click() {
  if (!has_study_) {
    new_study_click();
    return;
  }
  show_dialog();
  dialog_->run_click();
}

void StudyMenu::open_study_folder_click() {
  const QString folder = services_.folder_name(window_, "Open Study Folder", QDir::currentPath());
  if (folder.isEmpty()) return;
  if (!QFileInfo(QDir(folder).filePath(kPlanFile)).isFile()) {
    services_.show_message(window_, folder + " holds no study: it has no " + kPlanFile + ".");
    return;
  }
  services_.show_message(window_, folder +
                                      " holds a study. Watching and resuming it from the windows comes with the "
                                      "study runner; until then, kivra-batch goes on with it (the same command "
                                      "that started it), and kivra-batch --report " +
                                      folder + " writes its report.");
}

}  // namespace kivra::ui
