/*
 * Keeps an off-screen RGB image of the grid and paints cells into it: black squares for empty
 * cells, blue squares for obstacles, discs in an agent's colour, and white or red highlight
 * squares. set_geometry makes a new black image only when the cell size or pixel size changes, and
 * fit_to takes that size from the grid's columns and rows. paint_world clears the image and paints
 * every cell from the simulation's grid. Every drawing method does nothing while no image exists.
 */
#include "ui/world_picture.h"

#include <QPainter>

#include "engine/simulation.h"
#include "ui/picture_resolution.h"
#include "ui/world_geometry.h"

namespace kivra::ui {

// The low byte is red, the next green, the next blue; the top byte is ignored. For example,
// 0x00336699 gives red 0x99, green 0x66, blue 0x33.
QColor packed_color(int32_t packed) {
  const uint32_t c = static_cast<uint32_t>(packed);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t agent_color(const Simulation& sim, int slot) {
  const TAgent& agent = sim.agents[slot];
  return sim.params.show_bold_veng ? agent.color_bv : agent.color_rg;
}

namespace {
const QColor kObstacleBlue(0, 0, 255);
const QColor kDefectedRed(255, 60, 60);
}  // namespace

void WorldPicture::set_geometry(int cell_size, int w_width, int w_height) {
  const QSize size(world_view_width(cell_size, w_width), world_view_height(cell_size, w_height));
  // An unchanged geometry keeps the current picture instead of blanking it.
  if (cell_size == cell_size_ && size == image_.size()) return;
  cell_size_ = cell_size;
  image_ = QImage(size, QImage::Format_RGB32);
  set_picture_resolution(image_);
  fill_black();
}

void WorldPicture::fit_to(int cell_size, const TSimParams& p) { set_geometry(cell_size, grid_columns(p), grid_rows(p)); }

void WorldPicture::fill_black() { image_.fill(Qt::black); }

QRect WorldPicture::square_at(int left, int top) const { return QRect(left, top, cell_size_, cell_size_); }

QRect WorldPicture::cell_rect(int x, int y) const {
  return square_at(cell_left(cell_size_, x), cell_top(cell_size_, y));
}

// A one-pixel outline lies on the rectangle's last row and column when the
// rectangle is one pixel smaller than the pixels it is to cover.
void WorldPicture::square(const QRect& r, const QColor& pen, const QColor& fill) {
  if (image_.isNull()) return;
  QPainter p(&image_);
  // A pen of width 0 draws one-pixel lines. With cells of 10 pixels at left 20, the rectangle
  // drawn spans 20..28 and its outline covers 20..29, the cell's ten pixels.
  p.setPen(QPen(pen, 0));
  p.setBrush(fill);
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

void WorldPicture::disc(const QRect& r, const QColor& pen, const QColor& fill) {
  if (image_.isNull()) return;
  QPainter p(&image_);
  p.setPen(QPen(pen, 0));
  p.setBrush(fill);
  p.drawEllipse(r.adjusted(0, 0, -1, -1));
}

void WorldPicture::paint_empty(int x, int y) { square(cell_rect(x, y), Qt::black, Qt::black); }

void WorldPicture::paint_obstacle(int x, int y) { square(cell_rect(x, y), Qt::black, kObstacleBlue); }

void WorldPicture::draw_disc(int x, int y, int32_t color) {
  disc(cell_rect(x, y), Qt::black, packed_color(color));
}

// Outline and fill share the colour, so the whole square changes.
void WorldPicture::highlight_cell(int x, int y, bool defected) {
  const QColor c = defected ? kDefectedRed : QColor(Qt::white);
  square(cell_rect(x, y), c, c);
}

// Takes pixel positions, not cell coordinates.
void WorldPicture::draw_disc_at(int left, int top, int32_t color) {
  disc(square_at(left, top), Qt::black, packed_color(color));
}

void WorldPicture::erase_disc_at(int left, int top) { disc(square_at(left, top), Qt::black, Qt::black); }

void WorldPicture::paint_world(const Simulation& sim) {
  // Pixels outside the cells stay black from this fill.
  fill_black();
  const TSimParams& p = sim.params;
  for (int x = 1; x <= grid_columns(p); ++x) {
    for (int y = 1; y <= grid_rows(p); ++y) {
      const int32_t v = sim.world[x][y];
      // 0 is an empty cell, 1 an obstacle, and any other value an agent slot whose colour follows
      // the chosen scheme.
      if (v == 0)
        paint_empty(x, y);
      else if (v == 1)
        paint_obstacle(x, y);
      else
        draw_disc(x, y, agent_color(sim, v));
    }
  }
}

}  // namespace kivra::ui
