// The desktop program: the windows, the settings file, and the event loop
// until the main window closes.

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "settings/settings_file.h"
#include "ui/desktop.h"
#include "ui/desktop_services.h"
#include "ui/main_window.h"

namespace {

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Qt would abort without a window system; say what to do instead.
bool display_available() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

}  // namespace

int main(int argc, char** argv) {
  if (!display_available()) {
    std::fputs(
        "kivra: no display to open its windows on (DISPLAY and WAYLAND_DISPLAY are unset); "
        "start it under a virtual display with `xvfb-run make run`, or run simulations without windows "
        "with `kivra-batch`.\n",
        stderr);
    return 2;
  }
  QApplication app(argc, argv);
  // The program ends when its main window closes, not with the last window.
  app.setQuitOnLastWindowClosed(false);

  kivra::ui::DesktopServices services;
  const std::filesystem::path executable_dir = QCoreApplication::applicationDirPath().toStdString();
  kivra::ui::Desktop desktop(services, kivra::settings_place(executable_dir));
  QObject::connect(&desktop.main_window(), &kivra::ui::MainWindow::program_ends, &app, &QCoreApplication::quit);
  desktop.start();
  return app.exec();
}
