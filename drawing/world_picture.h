#pragma once
// A picture of the world: an image the size of the world view's client area
// and the drawing of its cells. The world window shows one on screen; saved
// world pictures draw on another one off screen with the same code.

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>

namespace kivra {
struct Simulation;
struct TSimParams;
}

namespace kivra::drawing {

// A packed colour (blue * 65536 + green * 256 + red) as a Qt colour.
QColor packed_color(int32_t packed);

// The agent's colour in the scheme chosen: boldness and vengefulness, or
// remembrance and gratefulness, towards strangers.
int32_t agent_color(const Simulation& sim, int slot);

class WorldPicture {
 public:
  // Sizes the image to the world view's client area for this cell size and
  // world. A new size starts all black; the same size keeps the picture.
  void set_geometry(int cell_size, int w_width, int w_height);
  // The geometry of this cell size and the parameters' world, clamped to the grid.
  void fit_to(int cell_size, const TSimParams& p);
  // The same with the picture's own cell size, for a world that may have changed.
  void fit_to(const TSimParams& p) { fit_to(cell_size_, p); }
  void fill_black();

  // The cell primitives. Every shape has a black outline one pixel wide and
  // covers exactly the cell's cell_size x cell_size pixels.
  void paint_empty(int x, int y);
  void paint_obstacle(int x, int y);
  void draw_disc(int x, int y, int32_t color);
  // The encounter display: the whole cell white (cooperated) or red (defected).
  void highlight_cell(int x, int y, bool defected);
  // A disc whose bounding square starts at (left, top), for the move glide.
  void draw_disc_at(int left, int top, int32_t color);
  void erase_disc_at(int left, int top);

  // Every cell of the world from the grid, agents in the colour of the
  // current scheme, on a black image.
  void paint_world(const Simulation& sim);

  const QImage& image() const { return image_; }
  int cell_size() const { return cell_size_; }
  // The pixels that the cell covers.
  QRect cell_rect(int x, int y) const;

 private:
  QRect square_at(int left, int top) const;
  void square(const QRect& r, const QColor& pen, const QColor& fill);
  void disc(const QRect& r, const QColor& pen, const QColor& fill);

  QImage image_;
  int cell_size_ = 12;
};

}  // namespace kivra::drawing
