#include "settings/ini_lines.h"

#include <cstddef>
#include <vector>

namespace kivra {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";  // the reader skips it at the start

// The reader's blanks, line ends included; a line ends at "\r\n", "\n" or a lone "\r".
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// How many bytes the line end at `at` takes: 2 for "\r\n", 0 at the end of the text.
std::size_t line_end_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// New lines end as the file's first line does.
std::string line_end_of(std::string_view text) {
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\n";
  return std::string(text.substr(at, line_end_length(text, at)));
}

// A line that the reader takes for something: a section's header, a key, or
// a line it skips that is no comment (no "=" in it, or nothing before the "=").
struct Line {
  enum Kind { header, key, other } kind;
  std::size_t begin, end;    // its first byte; where its line end starts, or the text ends
  std::string_view section;  // the section it opens or lies in
  bool named;                // false in a section whose header was never closed
  std::string_view name;     // a key's name as the file spells it
};

struct Layout {
  std::vector<Line> lines;
  // The text ends in "[" and blanks: the reader would take the next line
  // written for the name of that section.
  bool open_bracket = false;
};

// The text read line by line the way SimpleIni reads it (multi-line values,
// quotes and keys without "=" switched off, as IniFile has them).
Layout layout_of(std::string_view text) {
  Layout out;
  const std::size_t n = text.size();
  std::size_t i = text.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  std::string_view section;  // keys before the first header lie in the section ""
  bool named = true;
  const auto to_line_end = [&] {
    while (i < n && !is_line_end(text[i])) ++i;
  };
  for (;;) {
    std::size_t begin = i;
    for (; i < n && is_blank(text[i]); ++i)
      if (is_line_end(text[i])) begin = i + 1;
    if (i == n) break;
    if (text[i] == ';' || text[i] == '#') {  // a comment
      to_line_end();
      continue;
    }
    if (text[i] == '[') {
      // The name may begin on a later line: blanks and line ends after "[" are skipped.
      for (++i; i < n && is_blank(text[i]); ++i) {
      }
      if (i == n) {
        out.open_bracket = true;
        break;
      }
      const std::size_t name = i;
      while (i < n && text[i] != ']' && !is_line_end(text[i])) ++i;
      if (i == n || text[i] != ']') {
        // Never closed: the keys that follow lie in a section no name matches.
        section = {};
        named = false;
      } else {
        section = without_trailing_blanks(text.substr(name, i - name));
        named = true;
        to_line_end();  // the rest of the header's line is ignored
      }
      out.lines.push_back({Line::header, begin, i, section, named, ""});
      continue;
    }
    const std::size_t key = i;
    while (i < n && text[i] != '=' && !is_line_end(text[i])) ++i;
    const bool is_key = i < n && text[i] == '=' && i > key;
    const std::string_view name = without_trailing_blanks(text.substr(key, i - key));
    to_line_end();
    out.lines.push_back({is_key ? Line::key : Line::other, begin, i, section, named, is_key ? name : ""});
  }
  return out;
}

// The number of the line that starts at `at`, counting line ends as the
// reader does ("\r\n" is one).
int line_number_at(std::string_view text, std::size_t at) {
  int number = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++number;
  return number;
}

}  // namespace

std::vector<IniLine> ini_lines(std::string_view text) {
  std::vector<IniLine> out;
  std::size_t counted = 0;
  int number = 1;
  for (const Line& l : layout_of(text).lines) {
    number += line_number_at(text.substr(counted, l.begin - counted), l.begin - counted) - 1;
    counted = l.begin;
    std::string_view value;
    if (l.kind == Line::key) {
      value = text.substr(l.begin, l.end - l.begin);
      value.remove_prefix(value.find('=') + 1);
      while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
      value = without_trailing_blanks(value);
    }
    out.push_back({static_cast<IniLine::Kind>(l.kind), number, text.substr(l.begin, l.end - l.begin),
                   l.named ? l.section : std::string_view(), l.named, l.name, value});
  }
  return out;
}

std::string with_key_line(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value) {
  value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
  const Layout layout = layout_of(text);
  const Line* line = nullptr;  // the key's last line in its section: the one whose value is read
  const Line* last = nullptr;  // the section's last line that is not a comment
  for (const Line& l : layout.lines) {
    if (!l.named || !same_name(l.section, section)) continue;
    if (l.kind == Line::key && same_name(l.name, key)) line = &l;
    last = &l;
  }

  std::string out(text);
  if (line) {
    const std::string replaced = std::string(line->name) + "=" + std::string(value);
    return out.replace(line->begin, line->end - line->begin, replaced);
  }
  const std::string eol = line_end_of(text);
  const std::string added = std::string(key) + "=" + std::string(value);
  if (last) {
    const std::size_t ending = line_end_length(text, last->end);
    // After the section's last line; at the end of a text without a final
    // line end the new line goes without one too.
    if (ending == 0) return out.insert(last->end, eol + added);
    return out.insert(last->end + ending, added + eol);
  }

  // A new section at the end of the text, after a blank line.
  const bool empty = text.size() == (text.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0);
  const bool open_last_line = !empty && !is_line_end(text.back());
  if (open_last_line) out += eol;
  if (layout.open_bracket) out.append("]").append(eol);  // closes the dangling "[": it takes no line of ours
  if (!empty) out += eol;
  out.append("[").append(section).append("]").append(eol).append(added);
  if (!open_last_line) out += eol;
  return out;
}

}  // namespace kivra
