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
};

// The steps after the file is read: params_to_controls, the OK action hidden,
// and the Boldness x Vengefulness colours; the desktop then sizes its world
// view. `sim.params` holds the values read; `dialog` is the options dialog as
// it starts.
StartUpReport apply_settings_at_start_up(Simulation& sim, OptionsModel& dialog, char decimal_separator);

// read_settings from `path` into sim.params, then apply_settings_at_start_up.
StartUpReport load_settings(Simulation& sim, OptionsModel& dialog, const std::filesystem::path& path,
                            char decimal_separator);

}  // namespace kivra
