#pragma once

#include "engine/simulation.h"

namespace kivra {

// The end-of-cycle step: the pool shared out, the statistics of the cycle and
// their consumers, the per-cycle counters reset.
void end_of_cycle(Simulation& sim);

// The agent's wealth per cycle of age as a deviation from the mean, in
// hundredths of a standard deviation, rounded half to even; 0 when all agents
// are equally fit.
int32_t fitness_score(const Simulation& sim, int slot);

}  // namespace kivra
