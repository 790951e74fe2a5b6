// The desktop program: the windows, the settings file, and the event loop
// until the main window closes.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/batch/batch_main.h"
#include "engine/decimal_separator.h"
#include "settings/settings_file.h"
#include "study/study_file.h"
#include "ui/desktop.h"
#include "ui/desktop_command_line.h"
#include "ui/desktop_services.h"
#include "ui/main_window.h"
#include "ui/saved_runs.h"
#include "ui/study_menu.h"

namespace {

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Qt would abort without a window system; say what to do instead.
bool display_available() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

}  // namespace

int main(int argc, char** argv) {
  using kivra::ui::DesktopCommandLine;
  // --help and --version need no display.
  const DesktopCommandLine asked = kivra::ui::read_desktop_command_line({argv + 1, argv + argc});
  if (asked.action == DesktopCommandLine::Action::print_help ||
      asked.action == DesktopCommandLine::Action::print_version) {
    std::fputs(asked.text.c_str(), stdout);
    return 0;
  }
  // The report of a study folder, for the study window: kivra-batch's own
  // report, with its offscreen drawing, its messages and its exit codes.
  if (asked.action == DesktopCommandLine::Action::write_report) {
    kivra::batch::BatchEnvironment env;
    std::string note;
    env.decimal_separator = kivra::locale_decimal_separator(note);
    return kivra::batch::batch_main({"--report", asked.report_folder}, std::cout, std::cerr, env);
  }
  if (!display_available()) {
    std::fputs(
        "kivra: no display to open its windows on (DISPLAY and WAYLAND_DISPLAY are unset); "
        "start it under a virtual display with `xvfb-run make run`, or run simulations without windows "
        "with `kivra-batch`.\n",
        stderr);
    return 2;
  }
  QApplication app(argc, argv);
  // The file and the options that are not Qt's own, which the application took out.
  const DesktopCommandLine command = kivra::ui::read_desktop_command_line({argv + 1, argv + argc});
  if (command.action == DesktopCommandLine::Action::refuse) {
    std::fputs(command.text.c_str(), stderr);
    return 2;
  }
  // The installed program's icon (the icon theme's "kivra"), in the window frames.
  QApplication::setWindowIcon(QIcon::fromTheme("kivra"));
  QGuiApplication::setDesktopFileName("kivra");
  // The program ends when its main window closes, not with the last window.
  app.setQuitOnLastWindowClosed(false);

  // A saved run given by name (a double click in a file manager, which starts
  // the program in the home folder) goes on writing the tables beside it: the
  // program works in its folder. So does a study file, which opens in the
  // study dialog.
  QString saved_run, study_file;
  if (!command.file.empty()) {
    const QString file = QFileInfo(QFile::decodeName(command.file.c_str())).absoluteFilePath();
    (file.endsWith(kivra::study::kStudyFileExtension) ? study_file : saved_run) = file;
    QDir::setCurrent(QFileInfo(file).absolutePath());
  }

  kivra::ui::DesktopServices services;
  const std::filesystem::path executable_dir = QCoreApplication::applicationDirPath().toStdString();
  kivra::ui::Desktop desktop(services, kivra::settings_place(executable_dir));
  QObject::connect(&desktop.main_window(), &kivra::ui::MainWindow::program_ends, &app, &QCoreApplication::quit);
  desktop.start();
  if (!saved_run.isEmpty())
    QTimer::singleShot(0, &app, [&] { kivra::ui::continue_saved_run(desktop.sim(), desktop.windows(), services, saved_run); });
  if (!command.open_run.empty())
    QTimer::singleShot(0, &app, [&] {
      kivra::ui::open_study_run(desktop.sim(), desktop.windows(), services, QString::fromStdString(command.open_run),
                                command.cycle, QString::fromStdString(command.replay_folder));
    });
  if (!study_file.isEmpty())
    QTimer::singleShot(0, &app, [&] { desktop.main_window().study_menu()->open_study(study_file); });
  return app.exec();
}
