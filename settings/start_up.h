#pragma once
// The program's start-up with its settings, without the windows: the file is
// read, the options dialog is filled from the parameters and its OK action is
// run hidden, which derives malthus_limit, mutation_rate and the windows'
// texts. The desktop program shows the About box between the two steps on a
// first start and acts on the window effects; kivra-batch prints the notes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/simulation.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"

namespace kivra {

struct StartUpReport {
  LoadedSettings loaded;
  OkOutcome apply;  // the hidden OK action; a failure leaves the values as read
  // Plain sentences: the apply's failure, and every stored value that the
  // apply changed (an agents count limited by the world's size, Metanorms
  // cleared with Norms off, a delay not in the list, ...).
  std::vector<std::string> notes;
  // Stored values that the options refused and that their key's default
  // replaced (apply_settings_replacing_refused_values), each as a sentence
  // naming the file, the key, the value, the reason and the default.
  std::vector<std::string> replaced;
};

// The steps after the file is read: params_to_controls, the OK action hidden,
// and the Boldness x Vengefulness colours; the desktop then sizes its world
// view. `sim.params` holds the values read; `dialog` is the options dialog as
// it starts.
StartUpReport apply_settings_at_start_up(Simulation& sim, OptionsModel& dialog, char decimal_separator);

// The desktop's start-up: a stored value that the options refuse does not
// leave the program half set up (windows not shown, derived values unset).
// It is told, naming `file_name`, its section and key and the value, and its
// key's default takes its place; then the settings are applied again. Values
// the apply changes are told with the reason (`notes`), except a mutation
// rate only rewritten with the locale's decimal separator.
StartUpReport apply_settings_replacing_refused_values(Simulation& sim, OptionsModel& dialog, char decimal_separator,
                                                      const std::string& file_name);

// read_settings from `path` into sim.params, then apply_settings_at_start_up.
StartUpReport load_settings(Simulation& sim, OptionsModel& dialog, const std::filesystem::path& path,
                            char decimal_separator);

}  // namespace kivra
