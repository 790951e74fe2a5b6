#pragma once
// The command line of kivra-batch.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kivra::batch {

class SettingsSnapshot;

// One key of the settings file and a value for it ("pd.DC=6").
struct KeySetting {
  std::string section;
  std::string key;
  std::string value;
};

// A key and the values a sweep gives it, in order ("pd.DC=5,6,7").
struct Sweep {
  std::string section;
  std::string key;
  std::vector<std::string> values;
};

struct Shard {
  int index = 0;  // I of I/N: this process runs the runs whose index modulo N is I
  int count = 1;  // N
};

struct BatchOptions {
  std::optional<std::filesystem::path> settings_file;  // nothing: the desktop program's
  std::vector<KeySetting> sets;
  std::vector<Sweep> sweeps;
  int replicates = 1;
  std::optional<uint32_t> seed;
  std::optional<int32_t> cycles;
  std::filesystem::path out = ".";
  int jobs = 0;  // 0: one per core
  Shard shard;
  bool chart = false;
  std::optional<std::filesystem::path> collect;  // --collect DIR: only rebuild DIR/kivramr.dat
  bool report = false;                           // --report: the report of --out (or of --collect's DIR) at the end
  std::optional<std::filesystem::path> report_of;  // --report DIR: only write DIR's report
  std::optional<int> images;                    // pictures per run
  std::optional<std::string> image_name;
  bool cycle_lines = false;
  std::optional<int32_t> checkpoint_every;        // a run's checkpoint every N cycles and on SIGINT/SIGTERM
  std::optional<std::filesystem::path> resume;   // --resume DIR: continue the run in DIR from its checkpoint
  bool shard_given = false;     // --shard was given (even 0/1): the runs go into a sweep folder
  bool lenient_settings = false;  // read the settings file as the desktop does, passing over what it cannot use
  // --study FILE's embedded settings, which settings_file names; messages name the study file.
  std::shared_ptr<SettingsSnapshot> study_settings;

  // A sweep folder holds the runs, whatever their number, when values are
  // swept, runs replicated or the runs sharded; else the run writes its
  // tables straight into --out.
  bool is_sweep() const { return !sweeps.empty() || replicates > 1 || shard_given; }
};

// The parsed options, or the exit code and what was printed (help, or the
// reason the command line was refused).
struct ParsedOptions {
  std::optional<BatchOptions> options;
  int exit_code = 0;
};

ParsedOptions parse_batch_options(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kivra::batch
