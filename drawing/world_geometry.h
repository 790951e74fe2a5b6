#pragma once
// Where the cells of the world lie in the world view's pixels, and how large a
// cell is drawn for a screen and a world.

#include "engine/simulation.h"

namespace kivra::drawing {

// Cell (x, y) covers the pixels [cell_left, cell_left + cell_size) across and
// [cell_top, cell_top + cell_size) down; the world starts 3 pixels in.
inline int cell_left(int cell_size, int x) { return cell_size * (x - 1) + 3; }
inline int cell_top(int cell_size, int y) { return cell_size * (y - 1) + 3; }

// The world view's client area: the cells, a 3-pixel margin on each side, and
// 22 pixels below for the status bar.
inline int world_view_width(int cell_size, int w_width) { return cell_size * w_width + 6; }
inline int world_view_height(int cell_size, int w_height) { return cell_size * w_height + 25; }

// The columns and rows of the world that lie inside the grid. The settings
// file can hold any width; drawing never leaves the grid whatever it says.
inline int grid_columns(const TSimParams& p) { return p.w_width < 0 ? 0 : p.w_width > kMaxSide ? kMaxSide : p.w_width; }
inline int grid_rows(const TSimParams& p) { return p.w_height < 0 ? 0 : p.w_height > kMaxSide ? kMaxSide : p.w_height; }

// The edge of one cell in pixels for a screen of that height and that world:
// the smaller of the sizes looked up for the width and for the height.
int cell_size_for(int screen_height, int w_width, int w_height);

// The screen height that pictures saved without a display are drawn for.
inline constexpr int kScreenHeightWithoutDisplay = 768;

}  // namespace kivra::drawing
