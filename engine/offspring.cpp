#include "engine/offspring.h"

namespace kivra {

PlacedCell place_offspring(Simulation&, int, int) { return {false, 0, 0}; }
int create_offspring_sexual(Simulation&, int, int) { return 0; }
int create_offspring_asexual(Simulation&, int) { return 0; }
void mutate(Simulation&, int) {}
void record_birth(Simulation&, int, int, int) {}

}  // namespace kivra
