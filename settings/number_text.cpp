/*
 * Strict conversions of typed or stored text to numbers: 32-bit integers and reals with a chosen
 * decimal mark, plus the message for a bad integer and the step that maps either decimal mark onto
 * one. Text that is not wholly a number yields nothing.
 */
#include "settings/number_text.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace kivra {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Blanks are not skipped, so " 3" yields nothing. The magnitude bound is INT32_MIN's, and the
// range is tested again after the sign: "-2147483648" reaches 2147483648 and is kept, while
// "2147483648" passes the loop and is refused at the range test.
std::optional<long long> to_integer(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return std::nullopt;  // stops growth long before overflow
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return v;
}

std::string not_an_integer_message(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid integer value";
  return message;
}

std::string with_decimal_separator(std::string_view text, char separator) {
  std::string out(text);
  for (char& c : out)
    if (c == ',' || c == '.') c = separator;
  return out;
}

std::optional<double> to_real(std::string_view text, char separator) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skip_blanks = [&] {
    while (i < n && text[i] == ' ') ++i;
  };
  std::string plain;  // the number rewritten with a point, for from_chars
  skip_blanks();
  // A "+" is dropped rather than copied, as from_chars does not accept a leading plus.
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') plain += '-';
    ++i;
  }
  int digits = 0;
  while (i < n && is_digit(text[i])) plain += text[i++], ++digits;
  if (i < n && text[i] == separator) {
    plain += '.';
    ++i;
    while (i < n && is_digit(text[i])) plain += text[i++], ++digits;
  }
  // Digits on both sides of the mark count together, so with separator ',' both "5," and ",5"
  // pass, while "," alone is refused.
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    int exponent_digits = 0;
    while (i < n && is_digit(text[i])) plain += text[i++], ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  skip_blanks();
  if (i != n) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return v;
}

}  // namespace kivra
