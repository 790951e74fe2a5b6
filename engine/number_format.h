#pragma once
// How the tables write numbers. Nothing here depends on the C locale: the
// desktop program's toolkit switches the process locale to the user's, and the
// tables must still read the same on every machine apart from the separator.

#include <cstdint>
#include <string>

namespace kivra {

// The float rounded to three decimals (the exact binary value, ties to even),
// with the given decimal separator; a value that rounds to zero is written
// without a minus sign.
std::string format_fixed3(float v, char decimal_separator);

// An integer in decimal, without leading zeros or spaces.
std::string format_int(int64_t v);

// A flag: "1" when set, "0" when clear.
inline std::string format_flag(bool v) { return v ? "1" : "0"; }

}  // namespace kivra
