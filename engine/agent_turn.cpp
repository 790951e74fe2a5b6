#include "engine/agent_turn.h"

namespace kivra {

void agent_turn(Simulation&) {}

}  // namespace kivra
