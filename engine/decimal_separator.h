#pragma once
// The decimal separator the tables write: the user's locale's, the one rule
// that both the desktop program and kivra-batch follow, so that the same
// settings and seed write the same bytes from either. The tables are 8-bit
// text whose numbers must read back on any machine, so the separator is one
// ASCII punctuation byte; a locale whose separator is anything else (Pashto's
// "٫" takes two bytes in UTF-8) gets "." and a note that says why.

#include <string>

namespace kivra {

// The separator for a locale's decimal point text; `note` says why it was not
// taken as it is ("" when it was).
char table_decimal_separator(const char* decimal_point, std::string& note);

// The separator of the user's locale as the environment names it (LC_ALL,
// LC_NUMERIC, LANG). The process's own locale is neither read nor changed, so
// a toolkit that switched it, or other threads, make no difference.
char locale_decimal_separator(std::string& note);

}  // namespace kivra
