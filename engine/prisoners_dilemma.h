#pragma once

#include "engine/simulation.h"

namespace kivra {

// One game of the Prisoner's Dilemma between the acting agent a and the agent
// b on its target cell: both decide, both are paid and remember the game, and
// the cycle's game counters advance. Which gene rows apply to both sides is
// judged from a's side.
void pd_encounter(Simulation& sim, int a, int b);

// The owner's probability of defecting against the partner, from its traits
// (bold, veng, grat as reals 0..1; remb a count 0..10) and the first remb
// payoffs it remembers of the partner. The result is a single-precision value
// because the decision compares it with a single-precision draw; it may lie
// outside 0..1 (at or below 0 never defects, above 1 always does).
float defect_probability(const Simulation& sim, int owner, int partner, double bold, double veng,
                         double grat, int remb);

}  // namespace kivra
