#pragma once
// Pictures drawn without a display: the history chart of --chart and the
// charts of --report need Qt's fonts, and the report's charts (Qt Charts)
// need a Qt Widgets application; kivra-batch starts one on the offscreen
// platform, so no window system is needed. Its pictures are drawn with the
// font the program carries (ui/picture_font.h) and no other, at 96 dots per
// inch: the machine's fonts, its font configuration and the user's scaling
// of Qt's windows are set aside, so that the same run gives the same pixels
// everywhere.

#include <QFont>
#include <QtGlobal>
#include <memory>

class QApplication;

namespace kivra::batch {

// While it lives, charts can be drawn: a Qt application on the offscreen
// platform, unless the process already has one. Create it on the main thread
// before the runs start, and let it go once they have all ended. Qt's
// messages go to `messages` while it lives (null: to Qt's own handler).
class ChartDrawing {
 public:
  explicit ChartDrawing(QtMessageHandler messages = nullptr);
  ~ChartDrawing();
  ChartDrawing(const ChartDrawing&) = delete;
  ChartDrawing& operator=(const ChartDrawing&) = delete;

 private:
  int argc_ = 3;
  char* argv_[4];
  QtMessageHandler previous_handler_ = nullptr;
  bool handler_installed_ = false;
  std::unique_ptr<QApplication> app_;
};

// The pictures' font at `pixel_size`, for drawing code that takes a QFont
// (Qt Charts): unhinted and without subpixel colours, as the font configuration
// would otherwise choose. Under a ChartDrawing that started the application it
// is the only font Qt knows.
QFont drawing_font(int pixel_size, bool bold = false);

}  // namespace kivra::batch
