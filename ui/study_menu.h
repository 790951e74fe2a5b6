#pragma once
// The main window's Study menu: New Study…, Open Study…, Save Study As…,
// Run Study… and Open Study Folder…. It keeps the study the dialog shows, so
// that the dialog opens again on the study last made or opened.

#include <QObject>

class QAction;
class QMenuBar;
class QWidget;

namespace kivra {
struct Simulation;
}

namespace kivra::ui {

class DesktopServices;
class StudyDialog;

class StudyMenu : public QObject {
  Q_OBJECT
 public:
  // Adds the menu to `bar`; `window` owns the dialog.
  StudyMenu(QMenuBar* bar, Simulation& sim, DesktopServices& services, QWidget* window);

  // A new study of the options as they are now: one run of each, nothing varied.
  void new_study_click();
  // A study file, or a box that names what in it is wrong (file, line, key).
  void open_study_click();
  // The study file at `path` in the dialog (kivra FILE.kivrastudy), or the box.
  void open_study(const QString& path);
  void save_study_as_click();
  void run_study_click();
  void open_study_folder_click();

  StudyDialog* dialog() const { return dialog_; }

 private:
  void show_dialog();

  Simulation& sim_;
  DesktopServices& services_;
  QWidget* window_;
  StudyDialog* dialog_ = nullptr;  // made at the first use
  bool has_study_ = false;
};

}  // namespace kivra::ui
