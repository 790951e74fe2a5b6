/*
 * Estimates a study's wall time and disk use from trials on this machine. trial_study runs the
 * study's first point once at a short cycle count and once at a longer one, each in a throwaway
 * folder, timing it and measuring the bytes it left. estimate_study fits a fixed cost plus a cost
 * per cycle through those two points. It then scales them by the runs, the cycles and the rounds
 * the cores allow. study_cycles gives the longer trial's cap, from the study itself or from its
 * settings.
 */
#include "study/study_estimate.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "study/run_preparation.h"
#include "study/settings_snapshot.h"

namespace kivra::study {

namespace fs = std::filesystem;

uint64_t bytes_under(const fs::path& folder) {
  uint64_t bytes = 0;
  std::error_code ec;
  // Errors end the walk instead of throwing, and a file whose type or size cannot be read is
  // skipped, so the total counts only what could be read.
  for (fs::recursive_directory_iterator i(folder, ec), end; !ec && i != end; i.increment(ec)) {
    std::error_code size_ec;
    if (i->is_regular_file(size_ec)) {
      const uintmax_t size = i->file_size(size_ec);
      if (!size_ec) bytes += size;
    }
  }
  return bytes;
}

namespace {

// A folder of its own under the system's temporary folder, removed with this object.
class TrialFolder {
 public:
  TrialFolder() {
    std::error_code ec;
    // mkdtemp rewrites the XXXXXX inside the buffer, so the pattern becomes the created folder's
    // name; on failure path_ stays empty, which trial_point checks.
    std::string pattern = (fs::temp_directory_path(ec) / "kivra-trial-XXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TrialFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The study's first point, once, for `cycles` cycles, in a new folder.
StudyTrial::Point trial_point(const StudyRunSetup& setup, int32_t cycles, const StopRequest& stop,
                              std::string& failure) {
  TrialFolder folder;
  if (folder.path().empty()) {
    failure = "no temporary folder for the trial";
    return {};
  }
  StudyRunSetup trial = setup;
  // Each sweep is cut to at most its first value; one replicate, no shard and one job then make
  // the trial a single run.
  for (KeySweep& sweep : trial.study.sweeps) sweep.values.resize(std::min<std::size_t>(sweep.values.size(), 1));
  trial.study.replicates = 1;
  trial.study.shard = {};
  trial.study.cycles = cycles;
  trial.out = folder.path() / "study";
  trial.jobs = 1;
  StudyObserver observer;  // told nothing: only the time and the folder count
  const auto start = std::chrono::steady_clock::now();
  const StudyOutcome outcome = run_study(trial, observer, stop);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The failure text comes from the first source that has one: the refusal, the outcome's failure,
  // the first failed run, and otherwise a stop.
  if (outcome.result != StudyOutcome::Result::done) {
    if (outcome.refusal) failure = outcome.refusal->why;
    else if (!outcome.failure.empty()) failure = outcome.failure;
    else if (!outcome.failed_runs.empty()) failure = outcome.failed_runs.front().why;
    else failure = "the trial was stopped";
    return {};
  }
  return {cycles, seconds, bytes_under(trial.out)};
}

}  // namespace

int32_t study_cycles(const StudyRunSetup& setup) {
  // A cycle count given in the study wins; otherwise planned_params gives it from the settings,
  // with each sweep at its first value.
  if (setup.study.cycles) return *setup.study.cycles;
  SettingsSnapshot embedded;
  SettingsSource source = setup.settings;
  // The embedded settings replace the setup's source only when hold returns an empty text;
  // otherwise the setup's settings stay.
  if (setup.study.embedded_settings && embedded.hold(setup.study.embedded_settings->text,
                                                     setup.study.embedded_settings->name).empty())
    source = embedded.source();
  std::vector<KeySetting> first;
  for (const KeySweep& sweep : setup.study.sweeps)
    if (!sweep.values.empty()) first.push_back({sweep.section, sweep.key, sweep.values.front()});
  return planned_params(setup.study, first, true, source).n_cycles;
}

StudyTrial trial_study(const StudyRunSetup& setup, const StopRequest& stop, int32_t longest_cycles) {
  StudyTrial trial;
  // Example: a study of 200 cycles with the default cap of 25 gives longer 25 and shorter 5; a
  // study of 3 cycles gives longer 3 and shorter 1, since 3 / 5 is 0 and both are held to at least
  // 1.
  const int32_t longer = std::max(1, std::min(study_cycles(setup), longest_cycles));
  const int32_t shorter = std::max(1, longer / 5);
  trial.shorter = trial_point(setup, shorter, stop, trial.failure);
  if (!trial.failure.empty()) return trial;
  // When both lengths come out equal, as with longer 1 and shorter 1, the first trial is reused
  // instead of being run again.
  trial.longer = longer == shorter ? trial.shorter : trial_point(setup, longer, stop, trial.failure);
  return trial;
}

StudyEstimate estimate_study(const StudyTrial& trial, std::size_t runs, int32_t cycles, int cores) {
  const StudyTrial::Point& a = trial.shorter;
  const StudyTrial::Point& b = trial.longer;
  // value = once + per_cycle * cycles through the two trials; one trial (or
  // two of the same length) gives it all per cycle. A trial slower by chance
  // than a longer one costs nothing per cycle rather than less than nothing.
  const auto line = [&](double at_a, double at_b, double& once, double& per_cycle) {
    // Example: 5 cycles in 2 s and 25 cycles in 6 s give per_cycle (6 - 2) / 20 = 0.2 s and once 6
    // - 0.2 * 25 = 1 s.
    if (b.cycles > a.cycles) {
      per_cycle = std::max(0.0, (at_b - at_a) / (b.cycles - a.cycles));
      once = std::max(0.0, at_b - per_cycle * b.cycles);
    } else {
      once = 0;
      per_cycle = b.cycles > 0 ? at_b / b.cycles : 0;
    }
  };
  double time_once = 0, time_per_cycle = 0, bytes_once = 0, bytes_per_cycle = 0;
  line(a.seconds, b.seconds, time_once, time_per_cycle);
  line(static_cast<double>(a.bytes), static_cast<double>(b.bytes), bytes_once, bytes_per_cycle);
  // A core count below 1 counts as 1. Runs go at_once at a time, so 10 runs on 4 cores take 3
  // rounds, each costing one run's time.
  const std::size_t at_once = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(1, cores)));
  const std::size_t rounds = (runs + at_once - 1) / at_once;
  StudyEstimate estimate;
  estimate.seconds = static_cast<double>(rounds) * (time_once + time_per_cycle * cycles);
  // Disk use grows with every run, not with rounds, so bytes scale by runs while time scales by
  // rounds.
  estimate.bytes = static_cast<uint64_t>(std::llround(static_cast<double>(runs) * (bytes_once + bytes_per_cycle * cycles)));
  return estimate;
}

}  // namespace kivra::study
