#include "engine/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace kivra {

namespace {

// Punctuation in ASCII, minus the signs: a digit, a sign, a tab or a byte of
// another character set would make the numbers unreadable.
bool usable_separator(unsigned char c) {
  const bool punctuation = (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
                           (c >= '{' && c <= '~');
  return punctuation && c != '+' && c != '-';
}

}  // namespace

char table_decimal_separator(const char* decimal_point, std::string& note) {
  note.clear();
  if (!decimal_point || !decimal_point[0]) return '.';
  if (std::strlen(decimal_point) > 1) {
    note = std::string("the locale's decimal separator \"") + decimal_point +
           "\" is more than one byte, which the tables cannot hold; numbers are written with \".\"";
    return '.';
  }
  if (usable_separator(static_cast<unsigned char>(decimal_point[0]))) return decimal_point[0];
  note = std::string("the locale's decimal separator \"") + decimal_point +
         "\" is not an ASCII punctuation mark, which the tables cannot hold; numbers are written with \".\"";
  return '.';
}

char locale_decimal_separator(std::string& note) {
  note.clear();
  // A locale of its own, not setlocale: the process keeps whatever locale it has.
  const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return '.';  // not installed: the C locale's point
  const char separator = table_decimal_separator(::nl_langinfo_l(RADIXCHAR, user), note);
  ::freelocale(user);
  return separator;
}

}  // namespace kivra
