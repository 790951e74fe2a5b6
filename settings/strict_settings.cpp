#include "settings/strict_settings.h"

#include <strings.h>

#include <array>

#include "settings/ini_lines.h"
#include "settings/settings_file.h"

namespace kivra {

namespace {

bool same_name(std::string_view a, const char* b) {
  return a.size() == std::char_traits<char>::length(b) && ::strncasecmp(a.data(), b, a.size()) == 0;
}

// The sections the program reads; the parameters' keys are in general, pd
// and ca, start-up's flag in Init and the new-agent window's lists in NewAgent.
constexpr std::array<const char*, 5> kSections = {"Init", "general", "pd", "ca", "NewAgent"};
constexpr std::array<const char*, 4> kNewAgentKeys = {"bold", "veng", "grat", "remb"};

bool is_section(std::string_view name) {
  for (const char* s : kSections)
    if (same_name(name, s)) return true;
  return false;
}

// Why the value of a key in a known section cannot be taken as written; "" when it can.
std::optional<std::string> key_refusal(std::string_view section, std::string_view name, std::string_view value) {
  const std::string s(section), k(name), v(value);
  const std::string line = s + "." + k + "=" + v;
  if (same_name(section, "Init") || same_name(section, "NewAgent")) {
    const bool known = same_name(section, "Init") ? same_name(name, "first_time") : [&] {
      for (const char* key : kNewAgentKeys)
        if (same_name(name, key)) return true;
      return false;
    }();
    if (!known) return k + " is not a key of the section [" + s + "]";
    const std::optional<long long> n = settings_file_integer(v);
    if (!n) return line + ": '" + v + "' is not a valid integer value";
    if (same_name(section, "Init") && *n != 0 && *n != 1) return s + "." + k + " is a switch, 0 or 1, not " + v;
    return std::nullopt;
  }
  if (!is_settings_key(s, k)) return k + " is not a key of the section [" + s + "]";
  std::optional<std::string> why = setting_value_refusal(s, k, v);
  // The refusal names the key when the value is a number out of its reach;
  // a text that is no number is named with its line.
  if (why && why->rfind(s + "." + k + " ", 0) != 0) *why = line + ": " + *why;
  return why;
}

}  // namespace

std::optional<std::string> strict_settings_refusal(std::string_view text) {
  for (const IniLine& l : ini_lines(text)) {
    const std::string at = "line " + std::to_string(l.number) + ": ";
    switch (l.kind) {
      case IniLine::header:
        if (!l.named) return at + "'" + std::string(l.text) + "' opens a section that is never closed with ']'";
        if (!is_section(l.section))
          return at + "[" + std::string(l.section) + "] is not a section of the settings file";
        break;
      case IniLine::other:
        return at + "'" + std::string(l.text) + "' is no KEY=VALUE line, no [section] and no comment";
      case IniLine::key:
        if (!l.named) break;  // its unclosed header was refused above
        if (l.section.empty()) return at + std::string(l.text) + " stands before the first [section]";
        if (std::optional<std::string> why = key_refusal(l.section, l.name, l.value)) return at + *why;
        break;
    }
  }
  return std::nullopt;
}

}  // namespace kivra
