#pragma once
// The news window's coloured squares and its legend as pictures. For each
// fitness group a square's colour tells the group's mean boldness and
// vengefulness (or remembrance and gratefulness), towards strangers and
// towards relatives, in the colours the world view gives agents.

#include <QColor>
#include <QImage>
#include <QRect>

#include "engine/statistics_types.h"

namespace kivra::ui {

// The colour of two trait values as the world view shows agents: red 85 + 17a,
// green 85 + 17b, blue 255 - 17a.
QColor trait_colour(int a, int b);
// A group's mean trait as a value 0..10: rounded, halves to even.
int rounded_mean(float mean);

// The squares' rows and the three group columns, with right and bottom edges excluded.
enum class NewsRow { bold_veng_str, bold_veng_rel, remb_grat_str, remb_grat_rel };
QRect news_square(NewsRow row, int group);  // group 1, 2 or 3

class NewsSquares {
 public:
  static constexpr int kWidth = 184;
  static constexpr int kHeight = 451;

  // A picture the size of the window's client area in the window's colour.
  explicit NewsSquares(const QColor& button_face);

  // Pen and fill in the window's colour.
  void blank(const QRect& r);
  // The squares of one group (1..3) in the order strangers' boldness,
  // strangers' remembrance, relatives' boldness, relatives' remembrance; the
  // remembrance squares only when the Prisoner's Dilemma is played, the
  // relatives' only when relatives are recognised.
  void draw_group(const TCycleStats& stats, int group, bool ca_only, bool recognize_rel);

  const QImage& image() const { return image_; }
  const QColor& button_face() const { return button_face_; }

 private:
  // A one-pixel black outline on the rectangle's edge, filled in the colour.
  void square(const QRect& r, const QColor& fill);

  QColor button_face_;
  QImage image_;
};

// The fixed legend: 11 x 11 cells of 8 x 8 pixels between black lines, the
// cell in column c and row r in the colour of a = 10 - r and b = c.
QImage news_legend();

}  // namespace kivra::ui
