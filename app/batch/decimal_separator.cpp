/*
 * Picks the one-byte decimal separator that the tables write. It reads the user's LC_NUMERIC
 * locale, then puts the process back on "C".
 */
#include "app/batch/decimal_separator.h"

#include <clocale>
#include <cstring>

namespace kivra::batch {

char table_decimal_separator(const char* decimal_point, std::string& note) {
  note.clear();
  // A null or empty point falls back to "."; a one-byte point such as "," is taken as it is.
  if (!decimal_point || !decimal_point[0]) return '.';
  if (std::strlen(decimal_point) == 1) return decimal_point[0];
  note = std::string("the locale's decimal separator \"") + decimal_point +
         "\" is more than one byte, which the tables cannot hold; numbers are written with \".\"";
  return '.';
}

char locale_decimal_separator(std::string& note) {
  char separator = '.';
  note.clear();
  if (std::setlocale(LC_NUMERIC, "")) separator = table_decimal_separator(std::localeconv()->decimal_point, note);
  // This runs even when setlocale failed, so the process always ends in the "C" numeric locale.
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}

}  // namespace kivra::batch
