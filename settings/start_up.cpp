#include "settings/start_up.h"

namespace kivra {

StartUpReport apply_settings_at_start_up(Simulation& sim, OptionsModel& dialog, char decimal_separator) {
  StartUpReport report;
  const TSimParams as_read = sim.params;

  if (std::optional<std::string> e = dialog.params_to_controls(sim.params)) report.notes.push_back(*e);
  report.apply = dialog.ok_button_click(sim.params, sim.run, decimal_separator);
  if (report.apply.failure)
    report.notes.push_back("The settings were not applied: " + report.apply.failure->message);

  // What the apply changed of the values read, key by key.
  const std::vector<SettingValue> before = setting_values(as_read);
  const std::vector<SettingValue> after = setting_values(sim.params);
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i].value != after[i].value)
      report.notes.push_back(before[i].section + "/" + before[i].key + " is " + before[i].value +
                             " in the settings file and " + after[i].value + " once applied.");

  sim.params.show_bold_veng = true;
  return report;
}

StartUpReport load_settings(Simulation& sim, OptionsModel& dialog, const std::filesystem::path& path,
                            char decimal_separator) {
  const LoadedSettings loaded = read_settings(path, sim.params);
  StartUpReport report = apply_settings_at_start_up(sim, dialog, decimal_separator);
  report.loaded = loaded;
  return report;
}

}  // namespace kivra
