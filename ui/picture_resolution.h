#pragma once
// The resolution that saved pictures record in their files: 96 dots per inch
// always, never the screen's (which QT_FONT_DPI, for one, changes), so that
// the same run gives the same bytes on every machine.

#include <QImage>

namespace kivra::ui {

inline constexpr int kPictureDotsPerMeter = 3780;  // 96 dots per inch

inline void set_picture_resolution(QImage& image) {
  image.setDotsPerMeterX(kPictureDotsPerMeter);
  image.setDotsPerMeterY(kPictureDotsPerMeter);
}

}  // namespace kivra::ui
