#pragma once
// One run of a sweep in its own folder, in named steps: lock the folder, see
// whether the run is already done, empty the folder, run, mark it done; and
// the check of a finished run against its record. A folder is done only once
// run.done is in it: written last, in one step, it records what the run is
// (its definition: index, seed, settings, set and swept values, cycles, what
// it saves) and lists every file of the run with its size and CRC-32, so that
// a file cut short, damaged or put there by anyone else, or a run folder of
// another study, is found.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "study/durable_batches.h"
#include "study/study.h"
#include "study/folder_files.h"
#include "study/run_numbering.h"
#include "study/settings_snapshot.h"
#include "study/study_plan.h"
#include "engine/params.h"

namespace kivra {
struct Simulation;
}

namespace kivra::study {

inline constexpr const char* kRunDoneFile = "run.done";
inline constexpr const char* kRunLockFile = "run.lock";

// What every run of one study shares.
struct StudyContext {
  const Study& study;
  char decimal_separator = '.';  // of the tables the runs write
  const StopRequest* stop = nullptr;  // what the runs look at once a cycle; null: never stopped
  SettingsSource settings;    // the settings as recorded in the plan
  std::string settings_text;  // their text
  std::filesystem::path out;
  // The folder was planned by version 1.0: its runs' records and checkpoints
  // may be of that version, which recorded no definition of a run.
  bool planned_by_earlier_version = false;
  // Told a few times a second at most, from the run's own thread, the cycle
  // a run has reached; null: not told.
  std::function<void(std::size_t run, int32_t cycle)> cycle_reached;
  // Where runs marked done are made durable, a batch at a time.
  DurableBatches* durable = nullptr;
};

// What a run's folder must hold to be the run the plan gives.
struct ExpectedRun {
  std::size_t index = 0;
  uint32_t seed = 0;
  std::string definition;       // definition_lines of the run
  bool earlier_record = false;  // a run.done of version 1.0 (index and seed only) is taken
};

// The runs the sweep's plan gives, as one thread defines them one after
// another: the settings are read once for runs of the same swept values in a
// row (the replicates of a combination), not once a run.
class SweepRuns {
 public:
  explicit SweepRuns(const StudyContext& sweep) : sweep_(sweep) {}
  ExpectedRun run(const PlannedRun& run);

 private:
  const StudyContext& sweep_;
  std::optional<std::vector<KeySetting>> swept_;  // whose parameters are in params_
  TSimParams params_;
};

// The runs of a recorded plan, as they are expected in its folder, for
// verifying folders run by run (the settings of a combination are read once
// for its replicates).
class PlannedRuns {
 public:
  // "" when the plan's runs can be given, else why not.
  std::string load(const StudyPlan& plan);
  ExpectedRun run(std::size_t index);
  std::size_t runs() const { return runs_ ? runs_->runs() : 0; }
  // The cycles the settings give the run last asked for.
  int32_t cycles_of_last_run() const { return params_.n_cycles; }

 private:
  Study study_;
  bool earlier_ = false;
  std::optional<RunPlan> runs_;
  SettingsSnapshot settings_;
  std::optional<std::size_t> combination_;  // whose parameters are in params_
  TSimParams params_;
};

// The base name of the run's pictures.
std::string image_name_of(const Study& study);

// Whether a run writes a file of this name into its folder: its tables, its
// pictures, its chart, its record, its lock and its temporary files.
bool run_writes_name(const std::string& name, const std::string& image_name);

// Makes the run's folder when it is missing. A folder made here holds nothing
// yet: no earlier attempt left anything to verify or to remove.
enum class RunFolder { made, there, failed };
RunFolder make_run_folder(const std::filesystem::path& run_dir, std::string& why);

// Locks the run's folder (made when missing, unless `folder` says it was just
// made; a symbolic link in its place is refused) so that no other process does
// this run meanwhile.
FileLock::Result lock_run(const std::filesystem::path& run_dir, bool wait, FileLock& lock, std::string& why,
                          const StopRequest* stop = nullptr, RunFolder folder = RunFolder::there);

// Removes what an unfinished attempt left in the run's folder. A file that no
// run writes is not removed: the run fails with its name.
std::string empty_run_folder(const std::filesystem::path& run_dir, const std::string& image_name);

// What became of one attempt at a run.
struct RunAttempt {
  std::string failure;  // why the run failed; "" when it ran to its end or was stopped on request
  std::optional<int32_t> resumed_after;  // the checkpoint's cycle, when the run went on from one
  std::string checkpoint_refused;        // why the folder's checkpoint was not taken; "" when none was refused
  bool stopped = false;  // the run wrote its checkpoint and stopped, as its study was asked to
  int32_t checkpoint_cycle = 0;  // ... after this cycle
  std::string summary;  // the text of the summary the run wrote, whole, into its folder
};

// How a run begins in its folder, which the caller holds locked.
enum class RunStart {
  new_folder,          // the folder was just made: nothing to remove, no checkpoint
  from_checkpoint,     // the run is not complete: it goes on from the folder's checkpoint if that is this run's
  afresh,              // the folder is emptied and the run starts from its first cycle
};

// Runs the simulation into the run's folder, every write checked, writing
// checkpoints (bound to the run's definition) when the sweep asks for them
// and when it is asked to stop. A checkpoint that is not this run's is
// refused (said in the attempt) and the run starts afresh. The run is
// prepared in `sim`, the simulation its job keeps from run to run.
RunAttempt run_into_folder(const StudyContext& sweep, const PlannedRun& run, const ExpectedRun& expected,
                           RunStart start, Simulation& sim);

// Writes run.done for the files now in the folder, with their sizes and
// CRC-32; a file that no run writes, found there meanwhile, fails the run
// instead. The summary's size and CRC-32 are those of `summary`, the text the
// run wrote ("": it is read back). Neither the files nor run.done are forced
// to the disk here: the run joins `durable`'s batch, and until that is synced
// a crash may damage it, which verify_run finds.
// The run's checkpoint is not listed, and is removed once run.done is there:
// a done run has nothing to go on with, and thousands of runs would keep
// megabytes each for nothing.
std::string mark_run_done(const std::filesystem::path& run_dir, const ExpectedRun& run,
                          const std::string& image_name, DurableBatches& durable, const std::string& summary = "");

struct RunCheck {
  enum State { done, not_complete, damaged } state;
  std::string problem;  // what is wrong, naming the folder or the file; "" when done
  std::string build;    // of a done run, the build that ran it as run.done records it ("" in one of version 1.0)
};

// Done when run.done defines the expected run and the folder holds exactly
// what it lists, unchanged, and its summary is the table's header and one
// line for this run's seed; not complete without run.done; else damaged. The
// summary line, with its line end, goes to `summary_line`.
RunCheck verify_run(const std::filesystem::path& run_dir, const ExpectedRun& expected,
                    std::string* summary_line = nullptr);

// The same for a folder that make_run_folder made and whose lock is now held:
// without run.done it is not complete (at once, without reading it through);
// with one, another process did the run meanwhile, and it is verified.
RunCheck verify_new_run(const std::filesystem::path& run_dir, const ExpectedRun& expected);

// The same for the run `index` of the plan recorded in the run folder's
// sweep folder (its parent).
RunCheck verify_run(const std::filesystem::path& run_dir, std::size_t index, uint32_t seed,
                    std::string* summary_line = nullptr);

}  // namespace kivra::study
