#include "engine/prisoners_dilemma.h"

namespace kivra {

void pd_encounter(Simulation&, int, int) {}
double defect_probability(const Simulation&, int, int, double bold, double, double, int) { return bold; }

}  // namespace kivra
