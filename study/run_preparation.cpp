#include "study/run_preparation.h"

#include <system_error>

#include "settings/ini_file.h"
#include "settings/option_checks.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"
#include "settings/start_up.h"
#include "settings/strict_settings.h"

namespace kivra::study {

SettingsSource settings_source(const std::optional<std::filesystem::path>& named,
                               const std::filesystem::path& default_settings) {
  if (named) return {*named, named->string(), true};
  return {default_settings, default_settings.string(), false};
}

PreparedRun prepare_run(const Study& study, const RunSetup& setup, const SettingsSource& settings,
                        char decimal_separator) {
  PreparedRun run;
  run.sim = make_simulation();
  prepare_run_in(*run.sim, study, setup, settings, decimal_separator, run);
  return run;
}

namespace {

// The keys that the command line gives a run, over those of the file.
void put_run_keys(IniFile& ini, const Study& study, const std::vector<KeySetting>& swept,
                  bool force_summary) {
  for (const KeySetting& k : study.sets) ini.set_value(k.section, k.key, k.value);
  for (const KeySetting& k : swept) ini.set_value(k.section, k.key, k.value);
  if (study.cycles) ini.set_value("general", "n_cycles", std::to_string(*study.cycles));
  if (force_summary) ini.set_value("general", "save_summary", "1");
}

// The message of the options dialog's cycle check, which kivra-batch can say
// better: it knows the keys and where the number of cycles came from.
std::string cycle_to_save_refusal(const TSimParams& p, const Study& study) {
  const std::string from = study.cycles ? " (--cycles " + std::to_string(*study.cycles) + ")" : "";
  if (p.n_cycles < 1)
    return "general.cycletosave is " + std::to_string(p.cycletosave) + ", and a run of " +
           std::to_string(p.n_cycles) + " cycles" + from +
           " has no cycle to save: give the run cycles, or general.save_onecycle=0.";
  return "general.cycletosave is " + std::to_string(p.cycletosave) + ", after the run's last cycle, " +
         std::to_string(p.n_cycles) + from + ": the one-cycle table is saved in a cycle from 1 to " +
         std::to_string(p.n_cycles) + " (or not at all with general.save_onecycle=0).";
}

// The check of the options dialog that compares the cycle to save with the cycles.
constexpr int kCycleToSaveCheck = 16;

}  // namespace

TSimParams planned_params(const Study& study, const std::vector<KeySetting>& swept, bool force_summary,
                          const SettingsSource& settings) {
  IniFile ini;
  ini.load(settings.read_from);
  put_run_keys(ini, study, swept, force_summary);
  TSimParams params;
  read_settings(ini, params);
  return params;
}

void prepare_run_in(Simulation& sim, const Study& study, const RunSetup& setup,
                    const SettingsSource& settings, char decimal_separator, PreparedRun& run) {
  // The simulation as new, so that nothing of an earlier run shows through.
  reset_simulation(sim);
  run.notes.clear();
  run.refusal.reset();
  run.settings_file_refused = false;

  IniFile ini;
  // load refuses what is no settings file (a folder, a device, binary data);
  // the desktop program's file may be missing, which gives the defaults.
  if (!ini.load(settings.read_from) && settings.required) {
    const std::string why = ini.read_error().empty() ? "there is no such file" : ini.read_error();
    run.refusal = "The settings file " + settings.name + " cannot be read: " + why + ".";
    run.settings_file_refused = true;
    return;
  }
  run.settings_text = ini.text();
  if (!study.lenient_settings)
    if (const std::optional<std::string> why = strict_settings_refusal(run.settings_text)) {
      run.refusal = settings.name + " " + *why +
                    " (kivra-batch --lenient-settings reads the file as the desktop program does, passing over "
                    "what it cannot use)";
      run.settings_file_refused = true;
      return;
    }
  put_run_keys(ini, study, setup.swept, setup.force_summary);

  read_settings(ini, sim.params);
  OptionsModel dialog;
  StartUpReport report = apply_settings_at_start_up(sim, dialog, decimal_separator);
  if (report.apply.failure) {
    // The notes say the same; the refusal alone is printed.
    run.refusal = "The settings cannot be applied: " + (report.apply.failure->check == kCycleToSaveCheck
                                                            ? cycle_to_save_refusal(sim.params, study)
                                                            : report.apply.failure->message);
    // At start-up only a list left with nothing selected (a trait or the range
    // of vision its list does not offer) fails to convert: name the key.
    const TSimParams& p = sim.params;
    const struct {
      OptionsList list;
      const char* key;
      int value;
    } lists[] = {{OptionsList::bold, "pd.bold", p.bold}, {OptionsList::veng, "pd.veng", p.veng},
                 {OptionsList::grat, "pd.grat", p.grat}, {OptionsList::remb, "pd.remb", p.remb},
                 {OptionsList::v_vr, "ca.v_vr", p.v_vr}};
    if (report.apply.failure->conversion_error)
      for (const auto& l : lists)
        if (dialog.position(l.list) < 0)
          *run.refusal += " (" + std::string(l.key) + " is " + std::to_string(l.value) +
                         ", which the options dialog's list does not offer)";
    return;
  }
  run.notes = std::move(report.notes);
  // Without --settings the desktop program's file is read, wherever the
  // user's settings live: say which.
  if (!settings.required)
    run.notes.insert(run.notes.begin(),
                     ini.read_error().empty() && std::filesystem::exists(settings.read_from)
                         ? "settings read from " + settings.name
                         : "no settings file at " + settings.name +
                               (ini.read_error().empty() ? "" : " that can be read (" + ini.read_error() + ")") +
                               ": the default settings");

  TSimParams& p = sim.params;
  if (setup.seed) {
    p.choose_seed = true;
    p.seed = static_cast<int32_t>(*setup.seed);
  }
  if (study.images) {
    p.save_images = true;
    p.image_every = static_cast<int8_t>(*study.images);
  }
  if (study.image_name) p.image_name = *study.image_name;
  sim.output.dir = setup.out.string();
  sim.output.decimal_separator = decimal_separator;
  // The desktop ends a run of no cycles at once; asked of the batch runner, a
  // negative count is a mistake in the command or the file, not a study.
  if (p.n_cycles < 0) {
    run.refusal = "The number of cycles can't be negative (it is " + std::to_string(p.n_cycles) + ").";
    return;
  }
  run.refusal = run_refusal_with_option_checks(sim);
}

}  // namespace kivra::study
