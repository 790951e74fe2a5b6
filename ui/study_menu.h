#pragma once
// The main window's Study menu: New Study…, Open Study…, Save Study As…,
// Run Study… and Open Study Folder…. It keeps the study the dialog shows, so
// that the dialog opens again on the study last made or opened.

#include <QObject>
#include <QPointer>
#include <functional>

#include "study/study_runner.h"
#include "ui/study_window.h"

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
  // The study `folder` records, in the study window, ready to Resume.
  void open_study_folder(const QString& folder);
  // A study under way stops as Stop stops it; returns once its runs wrote
  // their checkpoints (the program closes).
  void stop_study_and_wait();

  // What opens a run of a study in the windows (the main window's).
  void set_run_opener(std::function<void(const QString& run_dir)> opener) { open_run_ = std::move(opener); }

  StudyDialog* dialog() const { return dialog_; }
  StudyWindow* study_window() const { return study_window_; }

 private:
  StudyDialog* ready_dialog();
  void show_dialog();
  void run_dialogs_study();
  // The new study window, or null when a study under way keeps its own.
  StudyWindow* show_study_window(const QString& name, study::StudyRunSetup setup, bool from_folder);
  void show_study_window_now();

  Simulation& sim_;
  DesktopServices& services_;
  QWidget* window_;
  StudyDialog* dialog_ = nullptr;  // made at the first use
  QPointer<StudyWindow> study_window_;
  bool has_study_ = false;
  bool in_dialog_ = false;
  std::function<void(const QString&)> open_run_;  // the study dialog's modal loop runs
};

}  // namespace kivra::ui
