#pragma once

#include "engine/simulation.h"

namespace kivra {

enum Relatedness : int {
  strangers = 0,
  close_relatives = 1,
  distant_relatives = 2,  // "more distant relatives"
};

// How agent a sees agent b. Not symmetric: a parent sees its child as a close
// relative, while the child finds none of the tests true and sees a stranger.
Relatedness relatedness(const Simulation& sim, int a, int b);

}  // namespace kivra
