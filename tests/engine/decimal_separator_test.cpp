#include "engine/decimal_separator.h"

#include <gtest/gtest.h>

namespace kivra {
namespace {

TEST(TableDecimalSeparator, TakesOneAsciiPunctuationByteAndOtherwiseAPointWithTheReason) {
  struct Case {
    const char* decimal_point;
    char separator;
    const char* note_part;  // "" when the locale's separator is taken
  } const cases[] = {
      {",", ',', ""},
      {".", '.', ""},
      {"'", '\'', ""},
      {"", '.', ""},                                     // a locale without one
      {"\xd9\xab", '.', "is more than one byte"},        // Pashto's "٫" in UTF-8
      {"\xb7", '.', "is not an ASCII punctuation mark"}, // a byte of an 8-bit character set
      {"5", '.', "is not an ASCII punctuation mark"},
      {"-", '.', "is not an ASCII punctuation mark"},
      {"\t", '.', "is not an ASCII punctuation mark"},   // the tables' field separator
  };
  for (const Case& c : cases) {
    std::string note = "left over";
    EXPECT_EQ(table_decimal_separator(c.decimal_point, note), c.separator) << c.decimal_point;
    if (c.note_part[0] == '\0')
      EXPECT_EQ(note, "") << c.decimal_point;
    else
      EXPECT_NE(note.find(c.note_part), std::string::npos) << note;
  }
}

}  // namespace
}  // namespace kivra
