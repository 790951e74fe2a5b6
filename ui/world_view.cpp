#include "ui/world_view.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "engine/cycle_driver.h"
#include "ui/news_window.h"
#include "drawing/world_geometry.h"
#include "drawing/world_picture.h"
#include "drawing/world_picture_writer.h"
#include "ui/world_window.h"

namespace kivra::ui {

namespace {

// The world window's picture, fitted to the world as it is now; null before
// the windows exist. Every drawing shows the pixels it changed.
class Canvas {
 public:
  Canvas(Simulation& sim, Windows& windows) : sim_(sim), world_(windows.world) {}

  int cell_size() const { return world_ ? world_->cell_size() : 12; }

  void disc(int x, int y, int32_t color) {
    if (drawing::WorldPicture* pic = picture()) {
      pic->draw_disc(x, y, color);
      world_->show_changed(pic->cell_rect(x, y));
    }
  }
  void empty(int x, int y) {
    if (drawing::WorldPicture* pic = picture()) {
      pic->paint_empty(x, y);
      world_->show_changed(pic->cell_rect(x, y));
    }
  }
  void obstacle(int x, int y) {
    if (drawing::WorldPicture* pic = picture()) {
      pic->paint_obstacle(x, y);
      world_->show_changed(pic->cell_rect(x, y));
    }
  }
  void highlight(int x, int y, bool defected) {
    if (drawing::WorldPicture* pic = picture()) {
      pic->highlight_cell(x, y, defected);
      world_->show_changed(pic->cell_rect(x, y));
    }
  }
  void disc_at(int left, int top, int32_t color) {
    if (drawing::WorldPicture* pic = picture()) {
      pic->draw_disc_at(left, top, color);
      show_square(left, top);
    }
  }
  void erase_disc_at(int left, int top) {
    if (drawing::WorldPicture* pic = picture()) {
      pic->erase_disc_at(left, top);
      show_square(left, top);
    }
  }
  void agent(int slot) {
    const TAgent& a = sim_.agents[slot];
    disc(a.x, a.y, drawing::agent_color(sim_, slot));
  }

 private:
  drawing::WorldPicture* picture() {
    if (!world_) return nullptr;
    drawing::WorldPicture& pic = world_->picture();
    pic.fit_to(sim_.params);
    return &pic;
  }
  void show_square(int left, int top) {
    const int s = world_->cell_size();
    world_->show_changed(QRect(left, top, s, s));
  }

  Simulation& sim_;
  WorldWindow* world_;
};

int screen_height() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : drawing::kScreenHeightWithoutDisplay;
}

// The disc glides one pixel per step along each axis that changes.
int glide_direction(int from, int to, int size, bool flat) {
  if (from == to) return 0;
  // Across a torus edge the disc leaves the window on the near side.
  if (!flat && from == size && to == 1) return 1;
  if (!flat && from == 1 && to == size) return -1;
  return to > from ? 1 : -1;
}

// The obstacles and agents on the cells next to (x0, y0), wrapped on a torus:
// the glide painted over them.
void draw_around(Simulation& sim, Canvas& canvas, int x0, int y0) {
  const TSimParams& p = sim.params;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      int x = x0 + dx, y = y0 + dy;
      if (p.flat && (x < 1 || x > p.w_width || y < 1 || y > p.w_height)) continue;
      if (x < 1) x = p.w_width;
      else if (x > p.w_width) x = 1;
      if (y < 1) y = p.w_height;
      else if (y > p.w_height) y = 1;
      const int32_t v = sim.world[x][y];
      if (v > 1) canvas.agent(v);
      else if (v == 1) canvas.obstacle(x, y);
    }
  }
}

}  // namespace

void size_world_view(Simulation& sim, Windows& windows) {
  const TSimParams& p = sim.params;
  const int cell_size = drawing::cell_size_for(screen_height(), p.w_width, p.w_height);
  if (windows.world) windows.world->picture().fit_to(cell_size, p);
  if (p.show_world) {
    Canvas canvas(sim, windows);
    for (int x = 1; x <= drawing::grid_columns(p); ++x)
      for (int y = 1; y <= drawing::grid_rows(p); ++y)
        if (sim.world[x][y] != 1) canvas.empty(x, y);
  }
  if (windows.picture_writer) windows.picture_writer->fit_to(cell_size, p);
  if (!windows.world) return;
  windows.world->fit_to(cell_size, p);
  if (p.show_world) windows.world->show();
  if (windows.news && windows.news->isVisible()) windows.news->raise();
}

void redraw_world(Simulation& sim, Windows& windows) {
  const TSimParams& p = sim.params;
  for (int x = 1; x <= drawing::grid_columns(p); ++x)
    for (int y = 1; y <= drawing::grid_rows(p); ++y) draw_cell(sim, windows, x, y);
  if (p.delay > 1) wait_ms(sim, static_cast<unsigned>(p.delay));
}

void draw_cell(Simulation& sim, Windows& windows, int x, int y) {
  Canvas canvas(sim, windows);
  const int32_t v = sim.world[x][y];
  if (v == 0)
    canvas.empty(x, y);
  else if (v == 1)
    canvas.obstacle(x, y);
  else
    canvas.agent(v);
}

void draw_agent(Simulation& sim, Windows& windows, int slot) { Canvas(sim, windows).agent(slot); }

void paint_empty(Simulation& sim, Windows& windows, int x, int y) { Canvas(sim, windows).empty(x, y); }

void show_encounter(Simulation& sim, Windows& windows, int a, bool a_defected, int b, bool b_defected) {
  Canvas canvas(sim, windows);
  const TAgent& A = sim.agents[a];
  const TAgent& B = sim.agents[b];
  canvas.highlight(A.x, A.y, a_defected);
  canvas.agent(a);
  canvas.highlight(B.x, B.y, b_defected);
  canvas.agent(b);
  wait_ms(sim, 8u * static_cast<unsigned>(sim.params.delay));
  canvas.empty(A.x, A.y);
  canvas.empty(B.x, B.y);
  canvas.agent(a);
  canvas.agent(b);
}

void animate_move(Simulation& sim, Windows& windows, int slot, int tx, int ty) {
  Canvas canvas(sim, windows);
  const TSimParams& p = sim.params;
  const int cs = canvas.cell_size();
  const int x0 = sim.agents[slot].x;
  const int y0 = sim.agents[slot].y;
  const int32_t color = drawing::agent_color(sim, slot);
  const int target_left = drawing::cell_left(cs, tx);
  const int target_top = drawing::cell_top(cs, ty);

  if (p.delay <= 9) {
    canvas.erase_disc_at(drawing::cell_left(cs, x0), drawing::cell_top(cs, y0));
    canvas.disc_at(target_left, target_top, color);
  } else {
    const int dx = glide_direction(x0, tx, p.w_width, p.flat);
    const int dy = glide_direction(y0, ty, p.w_height, p.flat);
    const unsigned pause = static_cast<unsigned>(std::rint(p.delay / 10.0));
    // The cells of the world; a disc wholly outside them has left the window.
    const int area_left = drawing::cell_left(cs, 1), area_right = drawing::cell_left(cs, p.w_width + 1);
    const int area_top = drawing::cell_top(cs, 1), area_bottom = drawing::cell_top(cs, p.w_height + 1);
    int left = drawing::cell_left(cs, x0), top = drawing::cell_top(cs, y0);
    while (left != target_left || top != target_top) {
      canvas.erase_disc_at(left, top);
      if (left != target_left) left += dx;
      if (top != target_top) top += dy;
      if (left + cs <= area_left || left >= area_right || top + cs <= area_top || top >= area_bottom) {
        canvas.disc_at(target_left, target_top, color);
        break;
      }
      canvas.disc_at(left, top, color);
      wait_ms(sim, pause);
    }
  }

  // The glide painted over the cells around the old one; the agent itself
  // still stands on the old cell in the grid, which is not among them.
  draw_around(sim, canvas, x0, y0);
  if (p.delay > 5) wait_ms(sim, static_cast<unsigned>(p.delay));
  // The user may have had the whole world painted again during the waits (a
  // colour scheme chosen, the world view turned on), which drew the agent on
  // its old cell, where the grid still holds it, and in the scheme of that
  // moment; the delay may have changed too. The move ends on the picture of
  // the grid as it is about to be.
  canvas.empty(x0, y0);
  canvas.disc(tx, ty, drawing::agent_color(sim, slot));
}

}  // namespace kivra::ui
