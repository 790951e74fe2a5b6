#include "app/batch/offscreen_drawing.h"

#include <QApplication>
#include <QString>
#include <cstdio>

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
  app_ = std::make_unique<QApplication>(argc_, argv_);
}

ChartDrawing::~ChartDrawing() {
  if (!app_) return;
  app_.reset();
  qInstallMessageHandler(previous_handler_);
}

}  // namespace kivra::batch
