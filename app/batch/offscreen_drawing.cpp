#include "app/batch/offscreen_drawing.h"

#include <QApplication>

namespace kivra::batch {

namespace {

char kProgram[] = "kivra-batch";
char kPlatformOption[] = "-platform";
char kOffscreen[] = "offscreen";

}  // namespace

ChartDrawing::ChartDrawing(QtMessageHandler messages) : argv_{kProgram, kPlatformOption, kOffscreen, nullptr} {
  if (QCoreApplication::instance()) return;
  if (messages) {
    previous_handler_ = qInstallMessageHandler(messages);
    handler_installed_ = true;
  }
  // The platform named on Qt's command line wins over QT_QPA_PLATFORM, so a
  // variable that names a window system does not matter.
  app_ = std::make_unique<QApplication>(argc_, argv_);
}

ChartDrawing::~ChartDrawing() {
  if (!app_) return;
  app_.reset();
  if (handler_installed_) qInstallMessageHandler(previous_handler_);
}

}  // namespace kivra::batch
