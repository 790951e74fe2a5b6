// What the windows cost a run: the same seeded run (the default settings on a
// 22 x 22 world with 100 agents, 300 cycles) once through the desktop's Run
// handler with the world shown and no delay, and once without any window, as
// kivra-batch runs it. Prints the cycles per second of each.
//
// It needs a window system: QT_QPA_PLATFORM=offscreen kivra-desktop-bench, or
// xvfb-run kivra-desktop-bench for a real X server.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/cycle_driver.h"
#include "engine/simulation.h"
#include "ui/desktop.h"
#include "ui/desktop_services.h"
#include "ui/main_window.h"

namespace {

constexpr int kRepeats = 3;
constexpr int kSeed = 1;

// Nothing waits on a box: messages go to standard error.
class QuietServices : public kivra::ui::DesktopServices {
 public:
  void show_message(QWidget*, const QString& text, const QWidget*) override {
    std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
  }
  int exec_modal(QDialog&) override { return 1; }
};

struct Timed {
  double seconds;
  int cycles;
  int last_id;  // how many agents the run made: the same in both if both ran the same run
};

// The best of a few runs; the first one also warms the caches and the fonts.
Timed best_of(const std::function<Timed()>& run) {
  Timed best = run();
  for (int i = 1; i < kRepeats; ++i) {
    const Timed t = run();
    if (t.seconds < best.seconds) best = t;
  }
  return best;
}

void print(const char* what, const Timed& t) {
  std::printf("%-36s %4d cycles in %8.3f s = %9.1f cycles per second (best of %d)\n", what, t.cycles, t.seconds,
              t.cycles / t.seconds, kRepeats);
}

// The offscreen platform notes each raise() of a window that it cannot do.
void drop_platform_notes(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtDebugMsg || text.startsWith("This plugin does not support")) return;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(drop_platform_notes);
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::filesystem::path settings = std::filesystem::path(dir.path().toStdString()) / "kivraopt.ini";
  std::ofstream(settings) << "[Init]\nfirst_time=0\n[general]\nw_width=22\nw_height=22\nini_n_agents=100\n"
                             "n_cycles=300\ndelay=0\nshow_world=1\nonce_a_cycle=0\nplay_sound=0\n";

  QuietServices services;
  kivra::ui::Desktop desktop(services, settings);
  desktop.start();
  kivra::Simulation& shown = desktop.sim();
  shown.output.dir = dir.path().toStdString();
  shown.params.choose_seed = true;  // as the options dialog's "Choose" sets it
  shown.params.seed = kSeed;

  const Timed windows = best_of([&] {
    QElapsedTimer clock;
    clock.start();
    desktop.main_window().run_button_click();
    return Timed{clock.nsecsElapsed() / 1e9, shown.cycle, shown.last_id};
  });

  const Timed headless = best_of([&] {
    auto sim = kivra::make_simulation();
    sim->params = shown.params;  // the same settings, applied at start-up as the desktop applied them
    sim->run = shown.run;        // with the limits the apply derived from them
    sim->output = shown.output;
    QElapsedTimer clock;
    clock.start();
    kivra::run_simulation(*sim);
    return Timed{clock.nsecsElapsed() / 1e9, sim->cycle, sim->last_id};
  });

  std::printf("platform %s; world %d x %d, %d agents, %d cycles, seed %d\n",
              QGuiApplication::platformName().toLocal8Bit().constData(), shown.params.w_width,
              shown.params.w_height, shown.params.ini_n_agents, shown.params.n_cycles, kSeed);
  print("desktop, world shown, delay 0:", windows);
  print("headless:", headless);
  std::printf("the windows make a cycle %.1f times as long\n", windows.seconds / headless.seconds);
  const bool alike = windows.cycles == headless.cycles && windows.last_id == headless.last_id;
  std::printf("both runs %s (last id %d and %d)\n", alike ? "ran alike" : "DIFFER", windows.last_id,
              headless.last_id);
  return alike ? 0 : 1;
}
