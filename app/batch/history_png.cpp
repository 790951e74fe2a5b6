#include "app/batch/history_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <cstdio>

#include "engine/simulation.h"
#include "engine/table_error.h"
#include "engine/table_file.h"
#include "ui/history_chart.h"

namespace kivra::batch {

namespace {

// Qt's own notes (no runtime folder for this user, say) are no business of
// someone running simulations; its errors still reach standard error.
void only_qt_errors(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "kivra-batch: %s\n", qPrintable(text));
}

char kProgram[] = "kivra-batch";
char kPlatformOption[] = "-platform";
char kOffscreen[] = "offscreen";

}  // namespace

ChartDrawing::ChartDrawing() : argv_{kProgram, kPlatformOption, kOffscreen, nullptr} {
  if (QCoreApplication::instance()) return;
  previous_handler_ = qInstallMessageHandler(only_qt_errors);
  // The platform named on Qt's command line wins over QT_QPA_PLATFORM, so a
  // variable that names a window system does not matter.
  app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

ChartDrawing::~ChartDrawing() {
  if (!app_) return;
  app_.reset();
  qInstallMessageHandler(previous_handler_);
}

std::string save_history_chart(const Simulation& sim, const std::filesystem::path& folder) {
  const QImage chart = ui::history_chart_of_run(sim.params, sim.history, sim.history_len);
  const std::string file = (folder / kHistoryChartFile).string();
  // The picture is made in memory and written with the tables' checked
  // writes, so that a full disk is reported, with its reason, instead of
  // leaving a picture cut short.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(chart)) return file + ": " + writer.errorString().toStdString();
  try {
    TableFile out(create_table(file), file);
    out.put(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    out.close();
  } catch (const TableError& e) {
    return e.what();
  }
  return "";
}

}  // namespace kivra::batch
