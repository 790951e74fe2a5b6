// Arbitrary bytes as the settings file kivraopt.ini, taken the whole way the
// programs take it: read, applied once hidden as at start-up, checked as
// before a run, and when the checks let a run start, a run of a few cycles on
// exactly those parameters with every table the file asks for. Then the
// settings are saved over the file as the program does when it closes, and
// the saved file must read back to the values it was saved from.
//
// Nothing may crash, hang or trip AddressSanitizer or
// UndefinedBehaviorSanitizer; a broken promise of the engine or of the save
// stops the fuzzer with a message and an abort.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/cycle_driver.h"
#include "fuzz/fuzz_scratch.h"
#include "engine/simulation.h"
#include "settings/number_text.h"
#include "settings/option_checks.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"
#include "settings/start_up.h"

namespace {

namespace fs = std::filesystem;

// Runs are cut to a few cycles so that an input takes milliseconds; every
// other value stays as the file says, the largest world included.
constexpr int32_t kMostCycles = 3;

using kivra::fuzz::broken;
using kivra::fuzz::fresh_simulation;
using kivra::fuzz::g_folder;
using kivra::fuzz::write_file;

// What save_settings wrote for each key: the parameter, or for three keys what
// the options dialog shows.
std::vector<kivra::SettingValue> expected_saved_values(const kivra::TSimParams& params,
                                                       const kivra::OptionsModel& dialog) {
  std::vector<kivra::SettingValue> values = kivra::setting_values(params);
  for (kivra::SettingValue& v : values) {
    if (v.key == "ini_n_agents") {
      const auto n = kivra::to_integer(dialog.text(kivra::OptionsField::ini_n_agents));
      v.value = std::to_string(static_cast<int16_t>(n.value_or(0)));
    } else if (v.key == "delay") {
      const auto n = kivra::to_integer(dialog.entry(kivra::OptionsList::delay));
      v.value = std::to_string(static_cast<int16_t>(n.value_or(0)));
    } else if (v.key == "mutation") {
      v.value = dialog.text(kivra::OptionsField::mutation);
    }
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kivra::fuzz::make_scratch_folder("settings_fuzzer");
  fs::create_directories(g_folder / "tables");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path settings = g_folder / kivra::kSettingsFileName;
  write_file(settings, data, size);

  const char separator = '.';
  kivra::Simulation* sim = &fresh_simulation();
  kivra::OptionsModel dialog;
  const kivra::StartUpReport start = kivra::load_settings(*sim, dialog, settings, separator);
  sim->output.dir = (g_folder / "tables").string();
  sim->output.decimal_separator = separator;

  // A run starts only on what the checks accept, as in both programs.
  if (!kivra::run_refusal_with_option_checks(*sim)) {
    sim->params.n_cycles = std::min(sim->params.n_cycles, kMostCycles);
    const kivra::RunOutcome outcome = kivra::run_simulation(*sim);
    if (outcome.end == kivra::RunEnd::refused) broken("a run the checks accepted was refused: " + outcome.message);
    if (sim->running) broken("the run did not return to idle");
  }

  // The program closes: the settings are saved over the file they came from.
  const auto saved = kivra::save_settings(settings, sim->params, dialog, start.loaded.new_agent);
  if (saved) {
    kivra::TSimParams again;
    const kivra::LoadedSettings reread = kivra::read_settings(settings, again);
    if (reread.first_time) broken("a saved file still reads as a first start");
    if (reread.new_agent != start.loaded.new_agent) broken("the new-agent lists did not survive a save");
    const std::vector<kivra::SettingValue> want = expected_saved_values(sim->params, dialog);
    const std::vector<kivra::SettingValue> got = kivra::setting_values(again);
    for (std::size_t i = 0; i < want.size(); ++i)
      if (want[i].value != got[i].value)
        broken(want[i].section + "/" + want[i].key + " was saved as '" + want[i].value + "' and reads back as '" +
               got[i].value + "'");
  }
  return 0;
}
