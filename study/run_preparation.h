#pragma once
// Prepares one run exactly as the desktop program would: the settings file is
// read, the --set and swept keys replace its values, and the start-up apply of
// the options dialog runs hidden; then the seed, the pictures and the output
// folder are set.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "study/study.h"
#include "study/settings_snapshot.h"
#include "engine/simulation.h"

namespace kivra::study {

struct RunSetup {
  std::vector<KeySetting> swept;  // values of this run's sweeps
  std::optional<uint32_t> seed;   // nothing: a clock seed drawn when the run starts
  std::filesystem::path out;      // the run's folder
  bool force_summary = false;     // every run of a sweep writes its summary line
};

struct PreparedRun {
  std::unique_ptr<Simulation> sim;
  std::vector<std::string> notes;      // what the start-up apply changed
  std::optional<std::string> refusal;  // why the run may not start (exit 2)
  bool settings_file_refused = false;  // the refusal is of the settings file itself, whatever the run
  std::string settings_text;           // the settings file's text as read
};

// The settings file a study reads: the one named (which must then be there),
// or else the desktop program's settings file `default_settings` (a missing
// one gives the defaults).
SettingsSource settings_source(const std::optional<std::filesystem::path>& named,
                               const std::filesystem::path& default_settings);

PreparedRun prepare_run(const Study& study, const RunSetup& setup, const SettingsSource& settings,
                        char decimal_separator);

// The same into a simulation that already exists, reset first (`run.sim` is
// left alone): a job that checks many settings or does many runs in one
// simulation spares making one of some 9 MiB each.
void prepare_run_in(Simulation& sim, const Study& study, const RunSetup& setup,
                    const SettingsSource& settings, char decimal_separator, PreparedRun& run);

// The parameters a run of `study` with the sweep values `swept` reads from
// the settings, before the start-up apply (which leaves the run's cycles and
// tables as read): enough to define the run without preparing a simulation.
TSimParams planned_params(const Study& study, const std::vector<KeySetting>& swept, bool force_summary,
                          const SettingsSource& settings);

}  // namespace kivra::study
