#pragma once
// Choosing between two values without a branch.

namespace kivra {

// a where `c` holds, else b, chosen by bits. For the choices whose outcome no
// branch predictor can guess (what a neighbour is expected to give, whether
// an agent knows it), where a compiler may otherwise turn a conditional into
// a branch that is guessed wrong half the time.
inline int select_if(bool c, int a, int b) {
  const int all = -static_cast<int>(c);  // every bit set, or none
  return (a & all) | (b & ~all);
}

}  // namespace kivra
