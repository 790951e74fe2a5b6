#pragma once
// The two cell enumerations. Both fill sim.neighbours and sim.n_neighbours,
// overwriting what the previous enumeration left there.

#include "engine/simulation.h"

namespace kivra {

// The cells within distance r (r >= 1) of (x, y), the centre excluded, in the
// order (x - i, y - j) for i = -r..r, j = -r..r. On a torus every candidate is
// wrapped once and kept, so a small torus lists some cells more than once.
void neighbourhood(Simulation& sim, int x, int y, int r);

// The cells at distance exactly d (d >= 1): the top and bottom rows column by
// column, then the left and right columns row by row.
void ring(Simulation& sim, int x, int y, int d);

}  // namespace kivra
