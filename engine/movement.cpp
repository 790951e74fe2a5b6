#include "engine/movement.h"

namespace kivra {

Target choose_target(Simulation&, int) { return {true, 0, 0}; }
void animate_move(Simulation&, int, int, int) {}

}  // namespace kivra
