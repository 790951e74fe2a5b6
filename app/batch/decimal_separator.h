#pragma once
// The decimal separator of the user's locale, which the tables write. The
// tables are 8-bit text with a one-byte separator: a locale whose separator
// takes more bytes (Pashto's "٫" is two in UTF-8) would leave a lone byte in
// every number, so such a locale gets "." and a note.

#include <string>

namespace kivra::batch {

// The separator for a locale's decimal point text; `note` says why it was
// not taken as it is ("" when it was).
char table_decimal_separator(const char* decimal_point, std::string& note);

// The user's locale's separator (LC_NUMERIC from the environment); the
// process itself keeps the "C" locale so that nothing else changes.
char locale_decimal_separator(std::string& note);

}  // namespace kivra::batch
