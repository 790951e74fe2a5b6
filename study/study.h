#pragma once
// What a study is, as plain values: the keys it sets, the keys it sweeps with
// their values, how many replicates of each combination, the seed of its
// first run, how it is split between processes, and what each run runs for
// and saves. The command line and the desktop both fill one in; the plan
// (study_plan.h) records it in the study's folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/design.h"
#include "study/key_range.h"
#include "study/until_sure.h"

namespace kivra::study {

// One key of the settings file and a value for it ("pd.DC=6").
struct KeySetting {
  std::string section;
  std::string key;
  std::string value;
  bool operator==(const KeySetting&) const = default;
};

// A key and the values a study gives it, in order ("pd.DC=5,6,7").
struct KeySweep {
  std::string section;
  std::string key;
  std::vector<std::string> values;
};

// The runs one process does: those whose index modulo `count` is `index`.
struct Shard {
  int index = 0;
  int count = 1;
};

// Settings a study file carries in itself, as a settings file's text: its
// runs read them in place of a settings file. `name` names them in messages
// ("norms.kivrastudy [settings]").
struct EmbeddedSettings {
  std::string text;
  std::string name;
};

struct Study {
  std::vector<KeySetting> sets;
  std::vector<KeySweep> sweeps;       // the first one outermost
  // How the points are chosen: the grid of the sweeps' values, or N points
  // drawn over `ranges` (from the first seed, where the design is random).
  Design design;
  std::vector<KeyRange> ranges;
  // Replicate r of every point takes the seed first_seed + r.
  bool common_seeds = false;
  // Replicates added in rounds until an outcome is known closely enough;
  // each point then owns max_replicates run indices and `replicates` is unused.
  std::optional<UntilSure> until_sure;
  int replicates = 1;                 // runs of each combination, in a row
  std::optional<uint32_t> first_seed;  // run i has seed first_seed + i; nothing: drawn from the clock
  Shard shard;
  std::optional<int32_t> cycles;      // nothing: the settings file's
  bool chart = false;                 // each run saves its history chart
  std::optional<int> images;          // pictures of the world per run
  std::optional<std::string> image_name;  // their base name; nothing: the settings file's
  std::optional<int32_t> checkpoint_every;  // cycles between a run's checkpoints
  bool lenient_settings = false;      // read the settings file as the desktop does, passing over what it cannot use
  std::optional<EmbeddedSettings> embedded_settings;  // nothing: the runs read the settings file
};

}  // namespace kivra::study
