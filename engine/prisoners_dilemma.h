#pragma once

#include "engine/simulation.h"

namespace kivra {

// One game of the Prisoner's Dilemma between the acting agent a and the agent
// b on its target cell: both decide, both are paid and remember the game.
void pd_encounter(Simulation& sim, int a, int b);

// The owner's probability of defecting against the partner, from its traits
// (bold, veng, grat as reals 0..1; remb a count 0..10) and its memory of the
// partner. May lie outside 0..1.
double defect_probability(const Simulation& sim, int owner, int partner, double bold, double veng,
                          double grat, int remb);

}  // namespace kivra
