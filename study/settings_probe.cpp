/*
 * Checks, before any run, whether planned values of a study's swept keys let a run start
 * unchanged. SettingsProbe::refusal writes the values into the shared settings, resets one reused
 * simulation, and reads and applies the settings as a start-up does. It then refuses on a failure
 * to apply them, a negative cycle count, the option checks, or a key whose applied value differs
 * from the planned one. ranges_refusal builds each range's low and high ends and drives the probe
 * over every corner of the box, then over every value of short integer ranges. Each call
 * overwrites the values the previous call set for the same keys.
 */
#include "study/settings_probe.h"

#include <strings.h>

#include "engine/simulation.h"
#include "settings/ini_file.h"
#include "settings/number_text.h"
#include "settings/option_checks.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"
#include "settings/start_up.h"

namespace kivra::study {

namespace {

// Gives the "name=value" list, separated by spaces, that prefixes each refusal; `values` must hold
// one entry per key.
std::string named_values(const std::vector<SweptKey>& keys, const Point& values) {
  std::string text;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) text += ' ';
    text += keys[i].name();
    text += '=';
    text += values[i];
  }
  return text;
}

// Whether the value the options applied is the value planned: the same
// integer, or for a real the same float once read.
bool applied_as_planned(const SweptKey& key, const std::string& planned, const std::string& applied,
                        char decimal_separator) {
  // Integers compare as parsed numbers; two texts that both fail to read compare equal.
  if (key.kind != KeyKind::real) return to_integer(planned) == to_integer(applied);
  // The plan's text is always read with '.', the applied text with the tables' separator;
  // comparing as float passes differences finer than float precision.
  const std::optional<double> p = to_real(planned, '.');
  const std::optional<double> a = to_real(applied, decimal_separator);
  return p && a && static_cast<float>(*p) == static_cast<float>(*a);
}

// Finds the first setting whose section and key match, ignoring case; when none matches, the
// caller compares nothing for that key.
std::optional<std::string> applied_value(const std::vector<SettingValue>& applied, const SweptKey& key) {
  for (const SettingValue& v : applied)
    if (strcasecmp(v.section.c_str(), key.section.c_str()) == 0 && strcasecmp(v.key.c_str(), key.key.c_str()) == 0)
      return v.value;
  return std::nullopt;
}

}  // namespace

SettingsProbe::SettingsProbe(IniFile& settings, char decimal_separator)
    : settings_(settings), decimal_separator_(decimal_separator), sim_(make_simulation()) {}

SettingsProbe::~SettingsProbe() = default;

std::optional<std::string> SettingsProbe::refusal(const std::vector<SweptKey>& keys, const Point& values) {
  for (std::size_t i = 0; i < keys.size(); ++i) settings_.set_value(keys[i].section, keys[i].key, values[i]);
  Simulation& sim = *sim_;
  // Both are reset so that nothing left by the previous probe's values reaches this one.
  sim.params = TSimParams();
  sim.run = RunState();
  read_settings(settings_, sim.params);
  OptionsModel dialog;
  const StartUpReport applied = apply_settings_at_start_up(sim, dialog, decimal_separator_);
  const std::string where = named_values(keys, values) + ": ";
  if (applied.apply.failure) return where + "The settings cannot be applied: " + applied.apply.failure->message;
  if (sim.params.n_cycles < 0)
    return where + "The number of cycles can't be negative (it is " + std::to_string(sim.params.n_cycles) + ").";
  sim.output.decimal_separator = decimal_separator_;
  if (std::optional<std::string> refused = run_refusal_with_option_checks(sim)) return where + *refused;
  const std::vector<SettingValue> applied_values = setting_values(sim.params);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::optional<std::string> applied_text = applied_value(applied_values, keys[i]);
    if (applied_text && !applied_as_planned(keys[i], values[i], *applied_text, decimal_separator_))
      return where + keys[i].name() + " is " + values[i] + " in the plan and " + *applied_text +
             " once the options are applied";
  }
  return std::nullopt;
}

std::optional<std::string> ranges_refusal(const std::vector<KeyRange>& ranges, SettingsProbe& probe) {
  // Past kMostCornerKeys keys the 2^n corners (1024 at ten keys) are too many, so nothing is
  // refused here.
  if (ranges.empty() || ranges.size() > kMostCornerKeys) return std::nullopt;
  std::vector<SweptKey> keys;
  for (const KeyRange& r : ranges) keys.push_back(r.key);
  // The ends as the settings file will hold them.
  Point low, high;
  for (const KeyRange& r : ranges) {
    low.push_back(value_at(r, 0.0));
    high.push_back(r.key.kind == KeyKind::real ? float_text(static_cast<float>(r.high))
                                               : std::to_string(static_cast<long long>(r.high)));
  }
  // One bit per key: with two keys, corner 2 (binary 10) sets key 1 high and key 0 low.
  const std::size_t corners = std::size_t{1} << ranges.size();
  for (std::size_t corner = 0; corner < corners; ++corner) {
    Point values = low;
    for (std::size_t i = 0; i < ranges.size(); ++i)
      if (corner >> i & 1) values[i] = high[i];
    if (std::optional<std::string> refused = probe.refusal(keys, values)) return refused;
  }
  // Within the box every check passes; what is left to see is a value that
  // the options dialog changes (a list that offers tens only, say).
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const KeyRange& r = ranges[i];
    // Real ranges are skipped; an integer range of 1..100 has 100 values and is probed, one of
    // 0..200 has 201 and is not.
    if (r.key.kind == KeyKind::real || r.high - r.low + 1 > kMostProbedValues) continue;
    for (const std::string& v : every_value(r)) {
      Point values = low;
      values[i] = v;
      if (std::optional<std::string> refused = probe.refusal(keys, values)) return refused;
    }
  }
  return std::nullopt;
}

}  // namespace kivra::study
