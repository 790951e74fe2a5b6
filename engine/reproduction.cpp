#include "engine/reproduction.h"

namespace kivra {

void reproduce(Simulation&) {}
void sort_by_score(ReproCandidate*, int, int) {}

}  // namespace kivra
