/*
 * Fills the simulation's shared cell list: neighbourhood copies the cells that
 * for_each_cell_within visits, and ring walks the border of the square, passing each cell through
 * add_candidate.
 */
#include "engine/neighbourhood.h"

namespace kivra {

namespace {

// Appends a candidate cell: wrapped once on a torus, skipped when off a flat board.
inline void add_candidate(Simulation& sim, int cx, int cy) {
  const int w = sim.params.w_width;
  const int h = sim.params.w_height;
  if (sim.params.flat) {
    if (cx < 1 || cx > w || cy < 1 || cy > h) return;
  } else {
    // On a torus of width 10, cx = 0 becomes 10 and cx = 11 becomes 1.
    if (cx < 1) cx += w;
    else if (cx > w) cx -= w;
    if (cy < 1) cy += h;
    else if (cy > h) cy -= h;
  }
  sim.neighbours[sim.n_neighbours++] = {static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
}

}  // namespace

void neighbourhood(Simulation& sim, int x, int y, int r) {
  int n = 0;
  for_each_cell_within(sim.params, x, y, r, [&](int cx, int cy) {
    sim.neighbours[n++] = {static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
  });
  sim.n_neighbours = static_cast<int16_t>(n);
}

void ring(Simulation& sim, int x, int y, int d) {
  // The count is reset first because add_candidate appends at the current count.
  sim.n_neighbours = 0;
  for (int cx = x - d; cx <= x + d; ++cx) {
    add_candidate(sim, cx, y - d);
    add_candidate(sim, cx, y + d);
  }
  // The side columns skip the corner rows, which the top and bottom rows already listed; for d = 1
  // that gives 6 + 2 = 8 cells.
  for (int cy = y - d + 1; cy <= y + d - 1; ++cy) {
    add_candidate(sim, x - d, cy);
    add_candidate(sim, x + d, cy);
  }
}

}  // namespace kivra
