#include "app/batch/offscreen_drawing.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

#include "ui/picture_font.h"

namespace kivra::batch {

namespace {

char kProgram[] = "kivra-batch";
char kPlatformOption[] = "-platform";
char kOffscreen[] = "offscreen";

// The family of the font files that the program carries.
QString carried_family;

// Sets the machine's font configuration aside for this process, before Qt
// reads it: an empty one, with no fonts and no rules. Qt then knows only the
// fonts the program adds, and no user's rule can swap them or change how
// their glyphs are rendered. Once per process.
void set_font_configuration_aside() {
  static const bool done = [] {
    FcConfig* empty = FcConfigCreate();
    if (!empty) return false;
    const bool set = FcConfigSetCurrent(empty);
    FcConfigDestroy(empty);  // the current configuration holds its own reference
    return set;
  }();
  (void)done;
}

// Sets aside the variables by which a user scales Qt's windows (QT_FONT_DPI
// moves the charts' layout by a few pixels): pictures are drawn at 96 dots
// per inch, whatever the user's screen.
void set_screen_scaling_aside() {
  for (const char* name : {"QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                           "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI"})
    qunsetenv(name);
}

void add_carried_fonts() {
  if (QFontDatabase::families().contains(carried_family)) return;
  for (ui::FontWeight weight : {ui::FontWeight::regular, ui::FontWeight::bold}) {
    const int id = QFontDatabase::addApplicationFontFromData(ui::picture_font_file(weight));
    if (carried_family.isEmpty()) carried_family = QFontDatabase::applicationFontFamilies(id).value(0);
  }
}

}  // namespace

ChartDrawing::ChartDrawing(QtMessageHandler messages) : argv_{kProgram, kPlatformOption, kOffscreen, nullptr} {
  if (QCoreApplication::instance()) {
    add_carried_fonts();
    return;
  }
  if (messages) {
    previous_handler_ = qInstallMessageHandler(messages);
    handler_installed_ = true;
  }
  set_font_configuration_aside();
  set_screen_scaling_aside();
  // The platform named on Qt's command line wins over QT_QPA_PLATFORM, so a
  // variable that names a window system does not matter.
  app_ = std::make_unique<QApplication>(argc_, argv_);
  add_carried_fonts();
  QApplication::setFont(drawing_font(12));
}

ChartDrawing::~ChartDrawing() {
  if (!app_) return;
  app_.reset();
  if (handler_installed_) qInstallMessageHandler(previous_handler_);
}

QFont drawing_font(int pixel_size, bool bold) {
  QFont font(carried_family);
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

}  // namespace kivra::batch
