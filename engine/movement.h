#pragma once

#include "engine/simulation.h"

namespace kivra {

// The cell an agent tries to go to this turn, or off the board (flat world).
struct Target {
  bool off_board;
  int x, y;
};

// Picks the target by the random rule or the intentional rule.
Target choose_target(Simulation& sim, int slot);

// Draws the move of the agent in the slot to (tx, ty) on the world view,
// before the grid is updated.
void animate_move(Simulation& sim, int slot, int tx, int ty);

}  // namespace kivra
