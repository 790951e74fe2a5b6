#pragma once
// A line of a table as its fields, and a record as its lines.

#include <string>
#include <vector>

namespace kivra::study {

// The parts of `text` between separators: "a\tb\t" gives "a", "b" and "".
inline std::vector<std::string> split_text(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace kivra::study
