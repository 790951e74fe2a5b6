/*
 * Paints the news window's per-group trait squares onto a kept image and builds the colour legend.
 * news_square maps a row and a group column to a rectangle from fixed edge tables; draw_group
 * rounds a group's mean traits and colours up to four squares with trait_colour, and blank
 * restores the window colour before a cycle is redrawn.
 */
#include "ui/news_squares.h"

#include <QPainter>
#include <cmath>

#include "engine/agent_table.h"
#include "drawing/world_picture.h"

namespace kivra::ui {

QColor trait_colour(int a, int b) { return drawing::packed_color(trait_color(a, b)); }

// rint uses the default rounding mode, rounding halves to even: 2.5 gives 2, 3.5 gives 4.
int rounded_mean(float mean) { return static_cast<int>(std::rint(static_cast<double>(mean))); }

QRect news_square(NewsRow row, int group) {
  static const int lefts[] = {45, 75, 106};
  static const int rights[] = {77, 107, 137};
  static const int tops[] = {81, 111, 165, 195};
  static const int bottoms[] = {112, 142, 196, 226};
  // Group 1..3 becomes column 0..2.
  const int g = group - 1;
  const int r = static_cast<int>(row);
  // The tables give exclusive right and bottom edges, so one pixel comes off each: row 0 of group
  // 1 spans x 45..76 and y 81..111.
  return QRect(QPoint(lefts[g], tops[r]), QPoint(rights[g] - 1, bottoms[r] - 1));
}

NewsSquares::NewsSquares(const QColor& button_face)
    : button_face_(button_face), image_(kWidth, kHeight, QImage::Format_RGB32) {
  image_.fill(button_face_);
}

void NewsSquares::blank(const QRect& r) {
  QPainter p(&image_);
  p.fillRect(r, button_face_);
}

void NewsSquares::square(const QRect& r, const QColor& fill) {
  QPainter p(&image_);
  p.fillRect(r, Qt::black);
  // Black first, then the colour inset by one pixel, leaves a one-pixel outline.
  p.fillRect(r.adjusted(1, 1, -1, -1), fill);
}

void NewsSquares::draw_group(const TCycleStats& st, int group, bool ca_only, bool recognize_rel) {
  // Each group's means in the order b_str, v_str, g_str, r_str, b_rel, v_rel, g_rel, r_rel.
  const float* m = group == 1 ? st.g1 : group == 2 ? st.g2 : st.g3;
  enum { b_str, v_str, g_str, r_str, b_rel, v_rel, g_rel, r_rel };
  // Means are read by index into the group's eight-value array.
  auto colour = [&](int a, int b) { return trait_colour(rounded_mean(m[a]), rounded_mean(m[b])); };
  square(news_square(NewsRow::bold_veng_str, group), colour(b_str, v_str));
  // Remembrance gives a and gratefulness b, matching the legend's vertical and horizontal axes.
  if (!ca_only) square(news_square(NewsRow::remb_grat_str, group), colour(r_str, g_str));
  if (recognize_rel) square(news_square(NewsRow::bold_veng_rel, group), colour(b_rel, v_rel));
  if (recognize_rel && !ca_only) square(news_square(NewsRow::remb_grat_rel, group), colour(r_rel, g_rel));
}

QImage news_legend() {
  QImage legend(100, 100, QImage::Format_RGB32);
  legend.fill(Qt::black);
  QPainter p(&legend);
  for (int r = 0; r <= 10; ++r)
    for (int c = 0; c <= 10; ++c) p.fillRect(QRect(9 * c + 1, 9 * r + 1, 8, 8), trait_colour(10 - r, c));
  return legend;
}

}  // namespace kivra::ui
