#include "engine/malthusian_correction.h"

namespace kivra {

void malthusian_correction(Simulation&) {}

}  // namespace kivra
