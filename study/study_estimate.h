#pragma once
// How long a study will take and how much disk it will fill, estimated from
// a short trial on this machine: the study's first point, one run, played
// twice without windows (a few cycles, then some more) into a temporary
// folder through the same runner as the study. The two trials part what a
// run costs once (its start, its files, the study's records) from what each
// cycle adds (its turns, its table row); the estimate scales both to the
// study's runs, cycles and cores.

#include <cstdint>
#include <filesystem>
#include <string>

#include "study/stop_request.h"
#include "study/study_runner.h"

namespace kivra::study {

// Two trials of one run each: `cycles` played, the wall time they took and
// the bytes the trial's folder held afterwards.
struct StudyTrial {
  struct Point {
    int32_t cycles = 0;
    double seconds = 0;
    uint64_t bytes = 0;
  };
  Point shorter, longer;
  std::string failure;  // why the trial could not measure; "" when it did
};

struct StudyEstimate {
  double seconds = 0;  // wall time of the whole study
  uint64_t bytes = 0;  // what its folder will hold
};

// The trial of `setup`'s study (its folder is not touched): a few cycles,
// then up to `longest_cycles`, never more than the study's own. Stops early,
// with a failure, when `stop` is requested.
StudyTrial trial_study(const StudyRunSetup& setup, const StopRequest& stop, int32_t longest_cycles = 25);

// The trial scaled: each run costs its fixed part and its part per cycle; the
// runs go `cores` at a time, in rounds.
StudyEstimate estimate_study(const StudyTrial& trial, std::size_t runs, int32_t cycles, int cores);

// The bytes of the files under `folder`, whatever it holds; what cannot be
// read counts nothing.
uint64_t bytes_under(const std::filesystem::path& folder);

// The cycles each run of the study plays: the study's own or its settings'.
int32_t study_cycles(const StudyRunSetup& setup);

}  // namespace kivra::study
