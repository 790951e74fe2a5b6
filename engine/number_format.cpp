#include "engine/number_format.h"

#include <charconv>

namespace kivra {

std::string format_fixed3(float v, char decimal_separator) {
  // The largest float has 39 integer digits.
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 3).ptr;
  std::string text(buf, end);
  // -0.0004 rounds to zero; a sign before nothing but zeros would read as a value.
  if (text.size() > 1 && text[0] == '-' && text.find_first_of("123456789") == std::string::npos)
    text.erase(0, 1);
  const auto point = text.find('.');
  if (point != std::string::npos) text[point] = decimal_separator;
  return text;
}

std::string format_int(int64_t v) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

}  // namespace kivra
