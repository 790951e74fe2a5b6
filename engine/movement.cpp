#include "engine/movement.h"

#include <cmath>

#include "engine/cycle_driver.h"
#include "engine/memory.h"
#include "engine/neighbourhood.h"
#include "engine/world_drawing.h"

namespace kivra {

namespace {

// A neighbourhood of radius 1 has at most eight cells.
constexpr int kMaxNeighbours = 8;

// The eight directions of the random rule, indexed by the draw 1..8.
constexpr int kStepX[9] = {0, 0, 0, -1, -1, -1, 1, 1, 1};
constexpr int kStepY[9] = {0, -1, 1, 0, -1, 1, 0, -1, 1};

// One coordinate of an avoidance move away from the worst neighbour's
// coordinate w, on an axis of `size` cells. Returns false when the step would
// leave a flat world: an agent on its edge never avoids.
bool step_away(int c0, int w, int size, bool flat, int& out) {
  if (c0 > 1 && c0 < size) {
    out = w > c0 ? c0 - 1 : w < c0 ? c0 + 1 : c0;
    return true;
  }
  if (flat) return false;
  // On the torus the neighbour across the edge lies on the far side.
  if (c0 == 1) out = w == 2 ? size : w == size ? 2 : 1;
  else out = w == 1 ? size - 1 : w == size - 1 ? 1 : size;
  return true;
}

// The intentional rule; `found` tells whether it found anyone to go to or to
// avoid.
Target intentional_target(Simulation& sim, int slot, int x0, int y0, bool& found) {
  const TSimParams& p = sim.params;
  neighbourhood(sim, x0, y0, 1);
  const int n = sim.n_neighbours;
  int i;
  do i = sim.rng.random_int(n + 1);
  while (i < 1 || i > n);

  // The neighbouring agents, in the list's order, and what the agent expects
  // from each, worked out once although the starting cell is examined twice.
  // Half the cells of a crowded world are empty, past any guessing, so the
  // agents are gathered without a branch per cell and the examination below
  // visits only them. `first` counts the agents listed before the start.
  const int start = i - 1;
  int agents[kMaxNeighbours];
  int m = 0, first = 0;
  for (int k = 0; k < n; ++k) {
    const Cell c = sim.neighbours[k];
    const bool occupied = sim.world[c.x][c.y] > 1;
    agents[m] = k;
    m += occupied;
    first += occupied & (k < start);
  }
  int expected[kMaxNeighbours];
  for (int j = 0; j < m; ++j) {
    const Cell c = sim.neighbours[agents[j]];
    expected[j] = expected_payoff(sim, slot, c.x, c.y);
  }

  // The examination goes round the list from the starting cell and ends on
  // the starting cell again, so that cell wins a tie for best whenever it
  // takes part in one.
  // The choices are made by selection, not by branches, which would be
  // guessed wrong as often as the neighbours' values rise and fall.
  bool has_best = false, has_worst = false;
  int best = 0, worst = 0;  // indexes into the neighbour list
  int best_value = p.DD, worst_value = p.DD;
  auto examine = [&](int j) {
    const int v = expected[j];
    const int k = agents[j];
    const bool better = p.t_best & (v >= best_value);
    const bool worse = p.av_worst & (v < worst_value);
    has_best |= better;
    best = better ? k : best;
    best_value = better ? v : best_value;
    has_worst |= worse;
    worst = worse ? k : worst;
    worst_value = worse ? v : worst_value;
  };
  for (int t = 0; t < m; ++t) examine(first + t < m ? first + t : first + t - m);
  if (first < m && agents[first] == start) examine(first);

  found = has_best || has_worst;
  if (has_best) return {false, sim.neighbours[best].x, sim.neighbours[best].y};
  if (has_worst) {
    const Cell w = sim.neighbours[worst];
    Target t{false, x0, y0};
    if (!step_away(x0, w.x, p.w_width, p.flat, t.x) || !step_away(y0, w.y, p.w_height, p.flat, t.y))
      return {true, 0, 0};
    return t;
  }
  return {false, x0, y0};
}

// The disc glides one pixel per step along each axis that changes.
int glide_direction(int from, int to, int size, bool flat) {
  if (from == to) return 0;
  // Across a torus edge the disc leaves the window on the near side.
  if (!flat && from == size && to == 1) return 1;
  if (!flat && from == 1 && to == size) return -1;
  return to > from ? 1 : -1;
}

}  // namespace

Target random_target(Simulation& sim, int x0, int y0) {
  const TSimParams& p = sim.params;
  int d;
  do d = sim.rng.random_int(10);
  while (d < 1 || d > 8);
  int x = x0 + kStepX[d];
  int y = y0 + kStepY[d];
  if (p.flat) {
    if (x < 1 || x > p.w_width || y < 1 || y > p.w_height) return {true, 0, 0};
  } else {
    if (x < 1) x = p.w_width;
    else if (x > p.w_width) x = 1;
    if (y < 1) y = p.w_height;
    else if (y > p.w_height) y = 1;
  }
  return {false, x, y};
}

Target choose_target(Simulation& sim, int slot) {
  const int x0 = sim.agents[slot].x;
  const int y0 = sim.agents[slot].y;
  if (sim.params.intentional) {
    bool found = false;
    const Target t = intentional_target(sim, slot, x0, y0, found);
    if (found) return t;
  }
  return random_target(sim, x0, y0);
}

void animate_move(Simulation& sim, int slot, int tx, int ty) {
  const TSimParams& p = sim.params;
  const int cs = p.cell_size;
  const int x0 = sim.agents[slot].x;
  const int y0 = sim.agents[slot].y;
  const int32_t color = display_color(sim, slot);
  Frontend& f = *sim.frontend;
  const int target_left = cell_left(cs, tx);
  const int target_top = cell_top(cs, ty);

  if (p.delay <= 9) {
    f.erase_disc_at(cell_left(cs, x0), cell_top(cs, y0));
    f.draw_disc_at(target_left, target_top, color);
  } else {
    const int dx = glide_direction(x0, tx, p.w_width, p.flat);
    const int dy = glide_direction(y0, ty, p.w_height, p.flat);
    const unsigned pause = static_cast<unsigned>(std::rint(p.delay / 10.0));
    // The cells of the world; a disc wholly outside them has left the window.
    const int area_left = cell_left(cs, 1), area_right = cell_left(cs, p.w_width + 1);
    const int area_top = cell_top(cs, 1), area_bottom = cell_top(cs, p.w_height + 1);
    int left = cell_left(cs, x0), top = cell_top(cs, y0);
    while (left != target_left || top != target_top) {
      f.erase_disc_at(left, top);
      if (left != target_left) left += dx;
      if (top != target_top) top += dy;
      if (left + cs <= area_left || left >= area_right || top + cs <= area_top || top >= area_bottom) {
        f.draw_disc_at(target_left, target_top, color);
        break;
      }
      f.draw_disc_at(left, top, color);
      wait_ms(sim, pause);
    }
  }

  // The glide painted over the cells around the old one; the agent itself
  // still stands on the old cell in the grid, which the ring leaves out.
  ring(sim, x0, y0, 1);
  for (int k = 0; k < sim.n_neighbours; ++k) {
    const Cell c = sim.neighbours[k];
    const int32_t v = sim.world[c.x][c.y];
    if (v > 1) draw_agent(sim, v);
    else if (v == 1) paint_obstacle(sim, c.x, c.y);
  }
  if (p.delay > 5) wait_ms(sim, static_cast<unsigned>(p.delay));
  // The user may have had the whole world painted again during the waits (a
  // colour scheme chosen, the world view turned on), which drew the agent on
  // its old cell, where the grid still holds it, and in the scheme of that
  // moment; the delay may have changed too. The move ends on the picture of
  // the grid as it is about to be.
  paint_empty(sim, x0, y0);
  f.draw_disc(tx, ty, display_color(sim, slot));
}

}  // namespace kivra
