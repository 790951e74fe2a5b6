#include "app/batch/history_png.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>

#include "engine/simulation.h"
#include "ui/history_chart.h"

namespace kivra::batch {

namespace {

// Qt's own notes (no runtime folder for this user, say) are no business of
// someone running simulations; its errors still reach standard error.
void only_qt_errors(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "kivra-batch: %s\n", qPrintable(text));
}

}  // namespace

void prepare_chart_drawing() {
  if (QCoreApplication::instance()) return;
  qInstallMessageHandler(only_qt_errors);
  // The offscreen platform is chosen on the command line Qt reads, so a
  // QT_QPA_PLATFORM that names a window system does not matter. The
  // application lives as long as the process.
  static int argc = 3;
  static char program[] = "kivra-batch";
  static char platform_option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {program, platform_option, platform, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

std::string save_history_chart(const Simulation& sim, const std::filesystem::path& folder) {
  const QImage chart = ui::history_chart_of_run(sim.params, sim.history, sim.history_len);
  const std::filesystem::path file = folder / kHistoryChartFile;
  if (!chart.save(QString::fromStdString(file.string()), "PNG")) return file.string() + " cannot be written";
  return "";
}

}  // namespace kivra::batch
