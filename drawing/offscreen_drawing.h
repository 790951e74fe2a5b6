#pragma once
// Pictures drawn without a display: the history chart, the world pictures
// and the report's charts need Qt's fonts and a Qt application, which is
// started on the offscreen platform, so no window system is needed. Its
// pictures are drawn with the font the program carries (picture_font.h) and
// no other, at 96 dots per inch: the machine's fonts, its font configuration
// and the user's scaling of Qt's windows are set aside, so that the same run
// gives the same pixels everywhere.

#include <QFont>
#include <QtGlobal>
#include <memory>

class QGuiApplication;

namespace kivra::drawing {

// Makes the Qt application from Qt's command line (which names the offscreen
// platform). Qt Gui's is enough for the history chart and the world
// pictures; Qt Charts draws only under a Qt Widgets application, which the
// report's maker gives (report/chart_picture.h).
using ApplicationMaker = std::unique_ptr<QGuiApplication> (*)(int& argc, char** argv);
std::unique_ptr<QGuiApplication> make_gui_application(int& argc, char** argv);

// While it lives, pictures can be drawn: a Qt application on the offscreen
// platform, unless the process already has one. Create it on the main thread
// before the runs start, and let it go once they have all ended. Qt's
// messages go to `messages` while it lives (null: to Qt's own handler).
class OffscreenDrawing {
 public:
  explicit OffscreenDrawing(QtMessageHandler messages = nullptr, ApplicationMaker make = make_gui_application);
  ~OffscreenDrawing();
  OffscreenDrawing(const OffscreenDrawing&) = delete;
  OffscreenDrawing& operator=(const OffscreenDrawing&) = delete;

 private:
  int argc_ = 3;
  char* argv_[4];
  QtMessageHandler previous_handler_ = nullptr;
  bool handler_installed_ = false;
  std::unique_ptr<QGuiApplication> app_;
};

// The pictures' font at `pixel_size`, for drawing code that takes a QFont
// (Qt Charts): unhinted and without subpixel colours, as the font configuration
// would otherwise choose. Under an OffscreenDrawing that started the
// application it is the only font Qt knows.
QFont drawing_font(int pixel_size, bool bold = false);

}  // namespace kivra::drawing
