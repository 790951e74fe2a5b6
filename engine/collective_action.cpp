#include "engine/collective_action.h"

namespace kivra {

void play_collective_action(Simulation&, int) {}
void apply_norms(Simulation&, int) {}
void apply_metanorms(Simulation&, int) {}
void share_society_wealth(Simulation& sim) { sim.society_wealth = 0; }

}  // namespace kivra
