#include "engine/ageing_and_death.h"

namespace kivra {

void deaths_by_age(Simulation&) {}
void inherit_wealth(Simulation&, int) {}

}  // namespace kivra
