#pragma once
// How the tables write numbers.

#include <string>

namespace kivra {

// The float rounded to three decimals (exact ties to even), with the given
// decimal separator; never "-0.000".
std::string format_fixed3(float v, char decimal_separator);

}  // namespace kivra
