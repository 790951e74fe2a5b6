#pragma once

#include "engine/simulation.h"

namespace kivra {

// Ages every agent by one cycle, then lets the agents that reached their
// reproduction age reproduce by fitness, asexually or in pairs.
void reproduce(Simulation& sim);

// Sorts candidates lo..hi (1-based) by ascending score; the exact quicksort
// steps decide the order of equal scores and so the pairing.
void sort_by_score(ReproCandidate* list, int lo, int hi);

}  // namespace kivra
