#pragma once
// Choosing between two values without a branch.

namespace kivra {

// a where `c` holds, else b, with a conditional move. For the choices whose
// outcome no branch predictor can guess (what a neighbour is expected to
// give, whether an agent knows it): a compiler weighs a branch against a
// conditional move by its own guess of the odds, and often branches, which
// here is guessed wrong as often as right.
inline int select_if(bool c, int a, int b) {
#if defined(__x86_64__) && defined(__GNUC__)
  asm("test %[c], %[c]\n\tcmovnz %[a], %[b]" : [b] "+r"(b) : [a] "r"(a), [c] "r"(c) : "cc");
  return b;
#else
  return c ? a : b;
#endif
}

}  // namespace kivra
