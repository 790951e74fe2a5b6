/*
 * Picks a cell's edge in pixels from the screen height and the world's size. The width and the
 * height are each looked up in their own step table, using the small sizes below a 500-pixel
 * screen, and the smaller size is taken.
 */
#include "drawing/world_geometry.h"

#include <algorithm>

namespace kivra::drawing {

namespace {

// Screens below 500 pixels take the small sizes; 500 and above the large ones.
int size_for_width(bool small_screen, int w) {
  if (w <= 30) return small_screen ? 10 : 12;
  if (w <= 45) return small_screen ? 7 : 12;
  if (w <= 60) return small_screen ? 7 : 10;
  return small_screen ? 5 : 6;
}

int size_for_height(bool small_screen, int h) {
  if (h <= 30) return small_screen ? 10 : 12;
  if (h <= 35) return small_screen ? 7 : 12;
  if (h <= 50) return small_screen ? 7 : 9;
  if (h <= 80) return small_screen ? 5 : 7;
  return small_screen ? 4 : 5;
}

}  // namespace

// Example: a 768-pixel screen with a world 40 wide and 60 high gives 12 for the width and 7 for
// the height, so cells are 7 pixels.
int cell_size_for(int screen_height, int w_width, int w_height) {
  const bool small_screen = screen_height < 500;
  return std::min(size_for_width(small_screen, w_width), size_for_height(small_screen, w_height));
}

}  // namespace kivra::drawing
