#pragma once
// Empties the whole world, obstacles included: what the new-agent tool button
// does between runs and what a new size of the world needs.

#include "engine/simulation.h"
#include "ui/windows.h"

namespace kivra::ui {

// The progress bar goes to 0, the world window's picture turns black, and
// every cell of the grid becomes empty. The agent table and n_agents are
// left to the next run's start.
// The agent information window closes with the world it showed an agent of.
void clear_world(Simulation& sim, Windows& windows);

}  // namespace kivra::ui
