#pragma once
// The two cell enumerations. Both fill sim.neighbours and sim.n_neighbours,
// overwriting what the previous enumeration left there.

#include "engine/simulation.h"

namespace kivra {

// The cells within distance r (r >= 1) of (x, y), the centre excluded, in the
// order (x - i, y - j) for i = -r..r, j = -r..r. On a torus every candidate is
// wrapped once and kept, so a small torus lists some cells more than once.
void neighbourhood(Simulation& sim, int x, int y, int r);

// The widest neighbourhood that the shared list holds ((2 * 9 + 1)^2 - 1 = 360
// cells); a wider one is cut to it. The options allow ranges of 0..4.
constexpr int kMaxReach = 9;
static_assert((2 * kMaxReach + 1) * (2 * kMaxReach + 1) - 1 <= kNeighbourRoom);

// A coordinate c of an axis of `size` cells: wrapped once on a torus, 0 when it
// lies off a flat world.
inline int along_axis(int c, int size, bool flat) {
  if (c < 1) return flat ? 0 : c + size;
  if (c > size) return flat ? 0 : c - size;
  return c;
}

// The square of radius R around (x, y), the centre left out, when it lies
// wholly inside the world: nothing wraps and nothing is dropped. R is fixed so
// that the loops unroll into straight code.
template <int R, class Visit>
inline void visit_square_inside(int x, int y, Visit& visit) {
  for (int i = -R; i <= R; ++i)
    for (int j = -R; j <= R; ++j)
      if (i != 0 || j != 0) visit(x - i, y - j);
}

// The same cells in the same order, handed to visit(cx, cy) one at a time
// instead of being written into the shared list: the onlookers of the
// Collective Action game are met this way thousands of times a cycle. The
// columns x - i and the rows y - j (i, j = -r..r) are wrapped once each, or
// dropped off a flat world, before the cells are met; the centre (i = j = 0)
// is left out of its column.
template <class Visit>
inline void for_each_cell_within(const TSimParams& p, int x, int y, int r, Visit&& visit) {
  if (r > kMaxReach) r = kMaxReach;
  if (x - r >= 1 && x + r <= p.w_width && y - r >= 1 && y + r <= p.w_height) {
    switch (r) {
      case 1: return visit_square_inside<1>(x, y, visit);
      case 2: return visit_square_inside<2>(x, y, visit);
      case 3: return visit_square_inside<3>(x, y, visit);
      case 4: return visit_square_inside<4>(x, y, visit);
      default:
        for (int i = -r; i <= r; ++i)
          for (int j = -r; j <= r; ++j)
            if (i != 0 || j != 0) visit(x - i, y - j);
        return;
    }
  }
  int columns[2 * kMaxReach + 1], rows[2 * kMaxReach + 1];
  int n_columns = 0, n_rows = 0, centre_column = -1, centre_row = -1;
  for (int k = -r; k <= r; ++k) {
    if (const int cx = along_axis(x - k, p.w_width, p.flat)) {
      if (k == 0) centre_column = n_columns;
      columns[n_columns++] = cx;
    }
    if (const int cy = along_axis(y - k, p.w_height, p.flat)) {
      if (k == 0) centre_row = n_rows;
      rows[n_rows++] = cy;
    }
  }
  for (int a = 0; a < n_columns; ++a) {
    const int cx = columns[a];
    if (a == centre_column) {
      for (int b = 0; b < centre_row; ++b) visit(cx, rows[b]);
      for (int b = centre_row + 1; b < n_rows; ++b) visit(cx, rows[b]);
    } else {
      for (int b = 0; b < n_rows; ++b) visit(cx, rows[b]);
    }
  }
}

// The cells at distance exactly d (d >= 1): the top and bottom rows column by
// column, then the left and right columns row by row.
void ring(Simulation& sim, int x, int y, int d);

}  // namespace kivra
