#pragma once
// Numbers as the user types them into the options and as the settings file
// holds them. Every conversion is strict: text that is not wholly a number is
// refused, so the caller can report it or fall back to a default.

#include <optional>
#include <string>
#include <string_view>

namespace kivra {

// A decimal integer with an optional sign ("-3", "+7", "120") within the
// 32-bit range; nothing for any other text (empty, "-", "3a", " 3").
std::optional<long long> to_integer(std::string_view text);

// The message of a field whose text should be an integer and is not.
std::string not_an_integer_message(std::string_view text);

// Every "," and "." that is not `separator` becomes `separator`, so that a rate
// typed with either decimal mark ("0,05" or "0.05") reads the same.
std::string with_decimal_separator(std::string_view text, char separator);

// A real written with `separator` as its decimal mark: optional blanks and
// sign, digits with at most one separator (at least one digit), an optional
// exponent, optional trailing blanks. Nothing for any other text.
std::optional<double> to_real(std::string_view text, char separator);

}  // namespace kivra
