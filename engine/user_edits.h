#pragma once
// What the user changes in the world with the mouse: obstacles toggled one by
// one or along the outline of a rectangle, and agents placed by hand with
// traits picked in the new-agent chooser. The run lets these through between
// turns; the frontend hears of each changed cell at once.

#include "engine/simulation.h"

namespace kivra {

// The chooser's values, 0..10 each.
struct ChosenTraits {
  int boldness = 0;
  int vengefulness = 0;
  int gratefulness = 0;
  int remembrance = 0;
};

// An empty cell becomes an obstacle and an obstacle becomes empty; a cell
// holding an agent is left alone.
void toggle_obstacle(Simulation& sim, int x, int y);

// Toggles every cell of the outline of the rectangle with the corners
// (x0, y0) and (x1, y1) once, in either order of the corners; the inside is
// never touched, and equal corners toggle the one cell.
void toggle_obstacle_outline(Simulation& sim, int x0, int y0, int x1, int y1);

// Places a new agent with these traits on (x, y) when the cell is empty and
// returns its slot; returns 0 and changes nothing otherwise. The agent has no
// parents (its ancestors are made from its own id), age 1, wealth 0, an empty
// memory, and loci 1..v set in both rows (strangers, relatives) of each trait.
// It counts in n_agents at once and takes its first turn in the next cycle.
int place_new_agent(Simulation& sim, int x, int y, const ChosenTraits& traits);

}  // namespace kivra
