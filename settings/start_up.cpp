/*
 * Applies the settings read from the file to a simulation by filling the options dialog from the
 * parameters and running its OK action hidden, then reports in sentences each stored value that
 * the apply changed. apply_settings_replacing_refused_values repeats that apply while the OK
 * action fails, giving the blamed key, or the other keys a failed check reads, its default, and
 * reports those replacements apart from the changes. load_settings reads the file and then applies
 * once, without replacing. Every comparison goes through setting_values, whose entries are matched
 * by position between the parameters as read and as applied.
 */
#include "settings/start_up.h"

#include <algorithm>

#include "settings/number_text.h"

namespace kivra {

namespace {

// A section and key as the file names them; both point at string literals, so copies never own or
// free them.
struct KeyName {
  const char* section;
  const char* key;
};

// The settings key that each field of the options dialog is read from; the
// seed and the pictures have none.
std::optional<KeyName> key_of(OptionsField f) {
  using F = OptionsField;
  switch (f) {
    case F::w_height: return KeyName{"general", "w_height"};
    case F::w_width: return KeyName{"general", "w_width"};
    case F::ini_n_agents: return KeyName{"general", "ini_n_agents"};
    case F::n_cycles: return KeyName{"general", "n_cycles"};
    case F::cycletosave: return KeyName{"general", "cycletosave"};
    case F::malthus_max: return KeyName{"general", "malthus_max"};
    case F::malthus_rate: return KeyName{"general", "malthus_rate"};
    case F::repro_age: return KeyName{"general", "repro_age"};
    case F::repro_std: return KeyName{"general", "repro_std"};
    case F::age: return KeyName{"general", "age"};
    case F::age_std: return KeyName{"general", "age_std"};
    case F::mutation: return KeyName{"general", "mutation"};
    case F::wealth_to_rel: return KeyName{"general", "wealth_to_rel"};
    case F::wealth_to_socty: return KeyName{"general", "wealth_to_socty"};
    case F::DC: return KeyName{"pd", "DC"};
    case F::CC: return KeyName{"pd", "CC"};
    case F::DD: return KeyName{"pd", "DD"};
    case F::CD: return KeyName{"pd", "CD"};
    case F::cost_coop: return KeyName{"ca", "cost_coop"};
    case F::socty_gain: return KeyName{"ca", "socty_gain"};
    case F::punishment: return KeyName{"ca", "punishment"};
    case F::enf_c: return KeyName{"ca", "enf_c"};
    case F::seed:
    case F::image_every:
    case F::image_name: break;
  }
  return std::nullopt;
}

// The lists that a stored value outside their entries leaves with nothing
// selected, which stops the apply at their conversion.
struct ListKey {
  OptionsList list;
  KeyName key;
  const char* reason;
};
// Searched in this order after a conversion error: only the first list found with nothing selected
// is blamed in a round.
constexpr ListKey kListKeys[] = {
    {OptionsList::bold, {"pd", "bold"}, "the first population's Boldness is 0 to 100 in steps of 10"},
    {OptionsList::veng, {"pd", "veng"}, "the first population's Vengefulness is 0 to 100 in steps of 10"},
    {OptionsList::grat, {"pd", "grat"}, "the first population's Gratefulness is 0 to 100 in steps of 10"},
    {OptionsList::remb, {"pd", "remb"}, "the first population's Remembrance is 0 to 100 in steps of 10"},
    {OptionsList::v_vr, {"ca", "v_vr"}, "the range of vision of a vigilante agent is 0 to 4"},
};

// Scans the whole of setting_values on each call; "" when the pair is not among the keyed values.
std::string value_of(const TSimParams& p, const KeyName& k) {
  for (const SettingValue& v : setting_values(p))
    if (v.section == k.section && v.key == k.key) return v.value;
  return "";
}

// Why the apply changed a stored value, for the keys whose change has one reason.
std::string reason_for_change(const std::string& key, const TSimParams& applied) {
  // Only the agents count's reason is built from values, and those are the applied ones, so it
  // names the world's size after the apply; "" leaves the note without a reason.
  if (key == "ini_n_agents")
    return "A world of " + std::to_string(applied.w_width) + " x " + std::to_string(applied.w_height) +
           " cells takes at most " + std::to_string(applied.ini_n_agents) + " agents at the start.";
  if (key == "delay") return "The delay list offers 0, 10, 20, 50, 100, 200, 300, 600 and 1000 ms.";
  if (key == "bold" || key == "veng" || key == "grat" || key == "remb")
    return "The first population's traits go in steps of 10.";
  if (key == "metanorms") return "Metanorms need norms.";
  if (key == "move_rand" || key == "intentional" || key == "t_best" || key == "av_worst")
    return "An intentional move needs at least one of its two aims.";
  if (key == "cost_coop" || key == "socty_gain" || key == "punishment" || key == "enf_c")
    return "Costs and gains are taken without their sign.";
  if (key == "wealth_to_rel") return "At most 100 % of a wealth goes to the relatives.";
  return "";
}

}  // namespace

StartUpReport apply_settings_at_start_up(Simulation& sim, OptionsModel& dialog, char decimal_separator) {
  StartUpReport report;
  // Copied before the OK action rewrites sim.params, as the baseline for the change notes.
  const TSimParams as_read = sim.params;

  // A text from params_to_controls only becomes a note; the OK action still runs.
  if (std::optional<std::string> e = dialog.params_to_controls(sim.params)) report.notes.push_back(*e);
  report.apply = dialog.ok_button_click(sim.params, sim.run, decimal_separator);
  if (report.apply.failure)
    report.notes.push_back("The settings were not applied: " + report.apply.failure->message);

  // What the apply changed of the values read, key by key.
  const std::vector<SettingValue> before = setting_values(as_read);
  const std::vector<SettingValue> after = setting_values(sim.params);
  // Both lists come from setting_values and hold the same keys in the same order, so index i names
  // one key in both.
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i].value != after[i].value)
      report.notes.push_back(before[i].section + "/" + before[i].key + " is " + before[i].value +
                             " in the settings file and " + after[i].value + " once applied.");

  // Set after the comparison and whether or not the apply failed; this field has no key, so no
  // note ever reports it.
  sim.params.show_bold_veng = true;
  return report;
}

StartUpReport apply_settings_replacing_refused_values(Simulation& sim, OptionsModel& dialog, char decimal_separator,
                                                      const std::string& file_name) {
  // Kept from before any default replaces a value, so the final notes compare against the file's
  // own values.
  const TSimParams as_read = sim.params;
  std::vector<std::string> replaced;
  StartUpReport report = apply_settings_at_start_up(sim, dialog, decimal_separator);
  // Each round gives at least one more key its default; the defaults pass
  // every check, so this ends.
  for (int round = 0; report.apply.failure && round < 64; ++round) {
    const OkFailure& failure = *report.apply.failure;
    std::vector<KeyName> keys;
    std::string reason = failure.message;
    // A conversion error names no field, so the first list with no selection is blamed with that
    // list's reason; when none lacks a selection, nothing is blamed and the loop stops.
    if (failure.conversion_error) {
      for (const ListKey& l : kListKeys)
        if (dialog.position(l.list) < 0) {
          keys.push_back(l.key);
          reason = l.reason;
          break;
        }
    } else if (const std::optional<KeyName> k = key_of(failure.field)) {
      keys.push_back(*k);
      // A check between two values that fails on a default: the other one
      // is the stored value at fault.
      const auto check = std::find_if(option_checks().begin(), option_checks().end(),
                                      [&](const OptionCheck& c) { return c.number == failure.check; });
      // A scratch copy, so finding the default does not change sim.params.
      TSimParams defaults = sim.params;
      const std::string field_default = reset_setting_to_default(defaults, k->section, k->key).value_or("");
      // When the failing field already holds its default, each other value the check reads that
      // differs from its own default is blamed instead of it.
      if (check != option_checks().end() && field_default == value_of(sim.params, *k)) {
        keys.clear();
        for (CheckedValue v : check->reads)
          if (const std::optional<KeyName> r = key_of(field_of(v))) {
            TSimParams d = sim.params;
            if (reset_setting_to_default(d, r->section, r->key) != value_of(sim.params, *r)) keys.push_back(*r);
          }
      }
    }
    // Nothing left to replace: the failure stays and is reported below.
    if (keys.empty()) break;
    for (const KeyName& k : keys) {
      const std::string stored = value_of(sim.params, k);
      const std::string used = reset_setting_to_default(sim.params, k.section, k.key).value_or("");
      // A period is added only when the reason is not empty and does not already end in '.' or
      // '!'.
      replaced.push_back("The settings file " + file_name + " holds " + k.section + "/" + k.key + "=" + stored +
                         ": " + reason + (reason.empty() || reason.back() == '.' || reason.back() == '!' ? "" : ".") +
                         " The default, " + used + ", is used instead.");
    }
    // Applies from the start again; this report replaces the last one, notes included.
    report = apply_settings_at_start_up(sim, dialog, decimal_separator);
  }

  // What the apply changed, against the values as read (less those replaced).
  report.notes.clear();
  if (report.apply.failure) report.notes.push_back("The settings were not applied: " + report.apply.failure->message);
  const std::vector<SettingValue> before = setting_values(as_read);
  const std::vector<SettingValue> after = setting_values(sim.params);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].value == after[i].value) continue;
    // A replaced key is found by the " holds section/key=" text of its sentence, so it is not told
    // a second time as a change.
    const bool was_replaced = std::any_of(replaced.begin(), replaced.end(), [&](const std::string& r) {
      return r.find(" holds " + before[i].section + "/" + before[i].key + "=") != std::string::npos;
    });
    if (was_replaced) continue;
    // "0,05" and "0.05" are the same rate, written with another separator.
    if (before[i].key == "mutation" &&
        to_real(with_decimal_separator(before[i].value, decimal_separator), decimal_separator) ==
            to_real(after[i].value, decimal_separator))
      continue;
    std::string note = before[i].section + "/" + before[i].key + " is " + before[i].value + " in " + file_name +
                       " and " + after[i].value + " once applied.";
    if (const std::string why = reason_for_change(before[i].key, sim.params); !why.empty()) note += " " + why;
    report.notes.push_back(note);
  }
  report.replaced = std::move(replaced);
  return report;
}

// Keeps read_settings' first_time and new-agent positions in the report; a refused value leaves
// the apply's failure in the report, with no default put in its place.
StartUpReport load_settings(Simulation& sim, OptionsModel& dialog, const std::filesystem::path& path,
                            char decimal_separator) {
  const LoadedSettings loaded = read_settings(path, sim.params);
  StartUpReport report = apply_settings_at_start_up(sim, dialog, decimal_separator);
  report.loaded = loaded;
  return report;
}

}  // namespace kivra
