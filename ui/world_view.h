#pragma once
// The world view as the desktop shows a run: the cells sized for the screen
// and the world, the world drawn from the grid, and the model's events shown
// at the pace of the delay (an encounter lit for eight delays, a move glided
// pixel by pixel). Everything is drawn on the world window's picture. The
// waits go through the simulation's frontend, so that they let the user's
// commands through where the run's own waits do, and a frontend placed in
// front of the desktop's (a test's user) sees them all.

#include "engine/simulation.h"
#include "ui/windows.h"

namespace kivra::ui {

// Sizes the cells for the screen's height and the world, paints the world
// empty when it is shown, sizes the world window and the saved pictures to
// match, shows the world window when the world is shown and brings the news
// window to the front.
void size_world_view(Simulation& sim, Windows& windows);

// Every cell from the grid, column by column, then a wait of `delay` when it
// is above 1 ms (which paces a run that redraws once a cycle).
void redraw_world(Simulation& sim, Windows& windows);

// One cell as the grid holds it: empty, an obstacle, or the agent's disc drawn
// over what the cell shows.
void draw_cell(Simulation& sim, Windows& windows, int x, int y);
// The agent's disc on its cell, in the colour of the scheme chosen.
void draw_agent(Simulation& sim, Windows& windows, int slot);
void paint_empty(Simulation& sim, Windows& windows, int x, int y);

// Both cells light up white (cooperated) or red (defected) with the discs on
// them, stay so for eight delays, then turn black again under the discs.
void show_encounter(Simulation& sim, Windows& windows, int a, bool a_defected, int b, bool b_defected);

// The move of the agent in the slot to (tx, ty), drawn while the agent still
// stands on its old cell: a jump when the delay is at most 9 ms, otherwise a
// glide of one pixel per step along each axis that changes, waiting delay / 10
// ms per step (out of the window and onto the target across a torus edge).
// Then the agents and obstacles around the old cell are drawn again, a wait of
// `delay` follows when it is above 5 ms, and the move ends on the picture of
// the grid as it is about to be.
void animate_move(Simulation& sim, Windows& windows, int slot, int tx, int ty);

}  // namespace kivra::ui
