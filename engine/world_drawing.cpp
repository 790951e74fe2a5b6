/*
 * Sizes and draws the world view through the frontend. cell_size_for picks a cell size from the
 * screen height and the world's dimensions, and size_world_view stores that size before
 * repainting. redraw_world paints each cell by its world value: 0 empty, 1 obstacle, any other
 * value the slot of the agent drawn there.
 */
#include "engine/world_drawing.h"

#include <algorithm>

#include "engine/cycle_driver.h"

namespace kivra {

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

int cell_size_for(int screen_height, int w_width, int w_height) {
  const bool small_screen = screen_height < 500;
  // The smaller size wins. On a 600-pixel screen a 40 x 70 world gets 12 for its width and 7 for
  // its height, so 7.
  return std::min(size_for_width(small_screen, w_width), size_for_height(small_screen, w_height));
}

void size_world_view(Simulation& sim) {
  TSimParams& p = sim.params;
  p.cell_size = static_cast<int8_t>(cell_size_for(sim.frontend->screen_height(), p.w_width, p.w_height));
  if (p.show_world) {
    for (int x = 1; x <= grid_columns(p); ++x)
      for (int y = 1; y <= grid_rows(p); ++y)
        if (sim.world[x][y] != 1) sim.frontend->paint_empty(x, y);
  }
  sim.frontend->world_view_sized(sim);
}

int32_t display_color(const Simulation& sim, int slot) {
  const TAgent& agent = sim.agents[slot];
  // show_bold_veng picks which of the agent's two stored colors is shown.
  return sim.params.show_bold_veng ? agent.color_bv : agent.color_rg;
}

void draw_agent(Simulation& sim, int slot) {
  const TAgent& agent = sim.agents[slot];
  sim.frontend->draw_disc(agent.x, agent.y, display_color(sim, slot));
}

void paint_empty(Simulation& sim, int x, int y) { sim.frontend->paint_empty(x, y); }

void paint_obstacle(Simulation& sim, int x, int y) { sim.frontend->paint_obstacle(x, y); }

void redraw_world(Simulation& sim) {
  const TSimParams& p = sim.params;
  for (int x = 1; x <= grid_columns(p); ++x) {
    for (int y = 1; y <= grid_rows(p); ++y) {
      const int32_t v = sim.world[x][y];
      if (v == 0)
        paint_empty(sim, x, y);
      else if (v == 1)
        paint_obstacle(sim, x, y);
      else
        draw_agent(sim, v);
    }
  }
  // Only a delay above 1 pauses after the full redraw.
  if (p.delay > 1) wait_ms(sim, static_cast<unsigned>(p.delay));
}

}  // namespace kivra
