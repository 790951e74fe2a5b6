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

// A run of no cycles creates its first population and ends at once; a
// negative number of cycles is a slip (of the keyboard or in an edited
// settings file), refused with the number.
std::optional<std::string> cycles_refusal(long long n_cycles);

// The part of those checks that a run's cycles need, whatever its first
// population was: what a run restored from a checkpoint must pass.
std::optional<std::string> cycle_refusal(const TSimParams& params);

}  // namespace kivra
