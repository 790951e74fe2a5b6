#pragma once
// Writing one key into the text of an INI file by its line: the key's line is
// replaced when the key is in its section, else a line is added at the end of
// the section, or a new section at the end of the text. Every other byte stays
// as it was: comments, lines the reader skips, unknown keys and sections,
// spacing, line ends and a missing final line end.
//
// Lines are found as the file's reader (SimpleIni) takes them, so that the
// line written is the one whose value is read: names match without regard to
// ASCII letter case, two sections of one name are one section, and of a key
// given twice the last line counts.

#include <string>
#include <string_view>
#include <vector>

namespace kivra {

// The text with `section`/`key` set to `value`. A replaced line becomes the
// key as the file spells it, "=" and the value, and keeps its own line end; a
// new line ends as the file's first line does ("\n" in a file without one).
// A value is one line: what follows a line break (or a zero byte) in it is
// not written, as no reader could take it for this key's value.
std::string with_key_line(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value);

// A line of an INI text that the reader takes for something, as it takes it:
// a section's header, a key, or a line it passes over that is no comment and
// no blank line (no "=" in it, or nothing before the "=").
struct IniLine {
  enum Kind { header, key, other } kind;
  int number;                // the line's number in the text, from 1
  std::string_view text;     // the line without its line end
  std::string_view section;  // the section it opens or lies in; "" before the first header
  bool named;                // false for a header never closed with "]", and the lines after it
  std::string_view name;     // a key's name as the file spells it
  std::string_view value;    // a key's value without the blanks around it, as the reader takes it
};

// The text's lines that are not comments and not blank, in order.
std::vector<IniLine> ini_lines(std::string_view text);

}  // namespace kivra
