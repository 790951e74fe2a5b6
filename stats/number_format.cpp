/*
 * format_fixed3 returns an empty string for every value and separator.
 */
#include "stats/number_format.h"

namespace kivra {

std::string format_fixed3(float, char) { return ""; }

}  // namespace kivra
