#pragma once

#include "engine/simulation.h"

namespace kivra {

// Creates n_agents founders on random free cells with drawn ages and genes;
// the draws come in a fixed order so that a seeded run repeats.
void create_first_population(Simulation& sim);

// Repeats normal draws, rounded half to even, until one lies in lo..hi.
// The caller makes sure the range can be hit.
int draw_rounded_gauss_in(Simulation& sim, double mean, double sd, long long lo, long long hi);

}  // namespace kivra
