#pragma once
// The command line of kivra-batch.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "report/regime_choices.h"
#include "study/study.h"

namespace kivra::batch {

struct BatchOptions {
  study::Study study;  // the keys, sweeps, replicates, seed, shard, cycles and what each run saves
  std::optional<std::filesystem::path> settings_file;  // nothing: the desktop program's
  std::filesystem::path out = ".";
  int jobs = 0;  // 0: one per core
  std::optional<std::filesystem::path> collect;  // --collect DIR: only rebuild DIR/kivramr.dat
  bool report = false;                           // --report: the report of --out (or of --collect's DIR) at the end
  std::optional<std::filesystem::path> report_of;  // --report DIR: only write DIR's report
  bool cycle_lines = false;
  std::optional<std::filesystem::path> resume;   // --resume DIR: continue the run in DIR from its checkpoint
  bool shard_given = false;     // --shard was given (even 0/1): the runs go into a sweep folder
  RegimeChoices regimes;          // --regime OUTCOME=THRESHOLD, --trend-threshold X: what the report splits runs by

  // A sweep folder holds the runs, whatever their number, when values are
  // swept, runs replicated or the runs sharded; else the run writes its
  // tables straight into --out.
  bool is_sweep() const {
    return !study.sweeps.empty() || study.replicates > 1 || shard_given ||
           study.design.kind != study::DesignKind::grid || study.until_sure || study.common_seeds;
  }
};

// The parsed options, or the exit code and what was printed (help, or the
// reason the command line was refused).
struct ParsedOptions {
  std::optional<BatchOptions> options;
  int exit_code = 0;
};

ParsedOptions parse_batch_options(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kivra::batch
