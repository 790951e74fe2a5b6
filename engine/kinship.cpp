#include "engine/kinship.h"

namespace kivra {

Relatedness relatedness(const Simulation& sim, int a, int b) {
  const TAgent& A = sim.agents[a];
  const TAgent& B = sim.agents[b];
  // The parent tests come first in effect: they override a shared grandparent.
  if (A.id == B.p1 || A.id == B.p2 || A.p1 == B.p1) return close_relatives;
  const int32_t ga[] = {A.gp1, A.gp2, A.gp3, A.gp4};
  const int32_t gb[] = {B.gp1, B.gp2, B.gp3, B.gp4};
  for (int32_t g : ga)
    for (int32_t h : gb)
      if (g == h) return distant_relatives;
  return strangers;
}

}  // namespace kivra
