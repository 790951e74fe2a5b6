#pragma once
// The two cell enumerations. Both fill sim.neighbours and sim.n_neighbours,
// overwriting what the previous enumeration left there.

#include "engine/simulation.h"

namespace kivra {

// The cells within distance r (r >= 1) of (x, y), the centre excluded, in the
// order (x - i, y - j) for i = -r..r, j = -r..r. On a torus every candidate is
// wrapped once and kept, so a small torus lists some cells more than once.
void neighbourhood(Simulation& sim, int x, int y, int r);

// The same cells in the same order, handed to visit(cx, cy) one at a time
// instead of being written into the shared list: the onlookers of the
// Collective Action game are met this way thousands of times a cycle.
template <class Visit>
inline void for_each_cell_within(const TSimParams& p, int x, int y, int r, Visit&& visit) {
  const int w = p.w_width, h = p.w_height;
  const bool flat = p.flat;
  for (int i = -r; i <= r; ++i) {
    int cx = x - i;
    if (flat) {
      if (cx < 1 || cx > w) continue;
    } else if (cx < 1) {
      cx += w;
    } else if (cx > w) {
      cx -= w;
    }
    for (int j = -r; j <= r; ++j) {
      if (i == 0 && j == 0) continue;
      int cy = y - j;
      if (flat) {
        if (cy < 1 || cy > h) continue;
      } else if (cy < 1) {
        cy += h;
      } else if (cy > h) {
        cy -= h;
      }
      visit(cx, cy);
    }
  }
}

// The cells at distance exactly d (d >= 1): the top and bottom rows column by
// column, then the left and right columns row by row.
void ring(Simulation& sim, int x, int y, int d);

}  // namespace kivra
