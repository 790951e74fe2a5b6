#pragma once

#include "engine/simulation.h"

namespace kivra {

// The cell an agent tries to go to this turn, or off the board (flat world).
struct Target {
  bool off_board;
  int x, y;
};

// Picks the target by the random rule, or by the intentional rule (towards the
// best neighbour, away from the worst) when `intentional` is set; a turn in
// which the intentional rule finds no one to go to or to avoid falls back to
// the random rule.
Target choose_target(Simulation& sim, int slot);

// One step of the random rule from (x0, y0): a direction drawn from eight,
// wrapped on a torus, off the board past the edge of a flat world.
Target random_target(Simulation& sim, int x0, int y0);

}  // namespace kivra
