#pragma once
// Whether a run may start on these parameters.

#include <optional>
#include <string>

#include "engine/simulation.h"

namespace kivra {

// The reason a run cannot start, naming the value; nothing when it can. A
// refused run changes nothing. It refuses what would make the engine loop
// forever or leave its arrays: a world side outside 4..100, too few free cells
// for the first population, an age that cannot be drawn, a negative deviation.
std::optional<std::string> run_refusal(const Simulation& sim);

// The part of those checks that a run's cycles need, whatever its first
// population was: what a run restored from a checkpoint must pass.
std::optional<std::string> cycle_refusal(const TSimParams& params);

}  // namespace kivra
