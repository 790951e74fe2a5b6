#pragma once
// The settings file read strictly, for runs nobody watches: the desktop
// program passes over what it does not understand (an unknown section or key,
// a number it cannot read, a line without "="), each time losing a setting
// the user meant. kivra-batch refuses such a file instead, naming the line.

#include <optional>
#include <string>
#include <string_view>

namespace kivra {

// The first line of the settings text that the desktop would pass over or
// read otherwise than written, as "line N: what is wrong"; nothing when every
// line is a comment, a blank line, a known [section] or a known KEY=VALUE
// whose value its key can hold (setting_value_refusal: an integer that fits,
// a switch of 0 or 1). Names and sections match without regard to letter case.
std::optional<std::string> strict_settings_refusal(std::string_view text);

}  // namespace kivra
