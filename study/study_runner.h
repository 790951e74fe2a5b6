#pragma once
// Runs a study: checks it, makes its folder ready, does this process's runs
// on several threads (one simulation each), and collects the summary of a
// study that is not split into shards. It prints nothing: what happens is
// told to a StudyObserver as values while it happens, and what became of
// the study is returned as a StudyOutcome, from which the caller (the command
// line, a window) builds its own words.
//
// The observer's contract:
// - It is called from the thread that called run_study and from the
//   runner's worker threads, several at once: it must be thread-safe.
// - It must not block (no waiting for a user, no long work): a run's worker
//   waits for the call to return. Copy the values and return.
// - The runner keeps no global or process-wide state (no signal handlers, no
//   statics): two studies may run at once in one process, each with its own
//   observer and its own StopRequest.
//
// Stopping: the caller's StopRequest is looked at before each run starts, at
// the end of each cycle of each run under way, and between the tries of a
// wait for a lock another process holds.
// - no_new_runs (pause): no run starts; the runs under way go on to their end;
//   a wait for another process's run goes on, but the run is not started here
//   if that process left it unfinished.
// - stop_with_checkpoint: as a pause, and every run under way writes its
//   checkpoint at the end of its current cycle, whatever checkpoint interval
//   the study has, and stops; a wait for a lock ends. The plan is unchanged:
//   the same study run again goes on from those checkpoints.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "study/settings_snapshot.h"
#include "study/stop_request.h"
#include "study/study.h"
#include "study/summary_collection.h"

namespace kivra::study {

// What the runner is given besides its observer and stop request.
struct StudyRunSetup {
  Study study;
  SettingsSource settings;  // where the settings file is read (once) from
  std::filesystem::path out;  // the study's folder
  int jobs = 0;               // threads for the runs; 0: one per core
  char decimal_separator = '.';  // of the tables the runs write
};

// Something worth knowing that changes nothing the caller must act on.
struct StudyNote {
  enum class Kind {
    planned_by_earlier_version,  // `folder` was planned by version 1.0: its settings file is read leniently, as then
    seed_from_folder,            // no first seed was given: `seed` is the one the folder records
    settings_adjusted,           // `detail`: what the start-up apply changed in the settings
    entries_left_alone,          // `detail`: what the folder holds besides the study (told by a shard only)
    planned_by_another_build,    // `detail`: the folder was planned by another build of this results version, or
                                 // by one that recorded none (told by a shard only; a whole study's collection says it)
    resumed_from_checkpoint,     // run `run` goes on from its checkpoint after cycle `cycle`
    checkpoint_refused,          // run `run`'s checkpoint was refused (`detail` says why); it starts again
    damaged_run_done_again,      // run `run` was damaged (`detail` names the file and the fault); it is done again
    design_extended,             // `folder` held the same study with a smaller N (`detail`: its design); it goes on with the larger
  };
  Kind kind;
  std::size_t run = 0;
  int32_t cycle = 0;
  uint32_t seed = 0;
  std::filesystem::path folder;
  std::string detail;
};

struct RunStarted {
  std::size_t run = 0;
  uint32_t seed = 0;
};

// A run's progress, told at most a few times a second per run.
struct CycleReached {
  std::size_t run = 0;
  int32_t cycle = 0;
};

struct RunFinished {
  enum class Result {
    done_before,  // found done and verified; nothing was run
    done,         // ran to its end, marked done and verified
    failed,       // `why` says why (naming the file where there is one)
    stopped,      // wrote its checkpoint after `checkpoint_cycle` and stopped, as the study was asked to
  };
  std::size_t run = 0;
  Result result = Result::done;
  enum class Stage { locking, running, marking_done } failed_at = Stage::running;
  std::string why;
  int32_t checkpoint_cycle = 0;
  std::vector<StudyNote> notes;  // what was found in the run's folder on the way (checkpoints, damage)
};

// This process waits for a lock another process holds: the study folder's
// (`run` empty; `lock_file` and `whose` name it) or a run's.
struct LockWait {
  std::optional<std::size_t> run;
  std::filesystem::path lock_file;
  std::string whose;
};

// How far a stage of the study is: `checked` of `total` steps looked at, of
// which `done` are done (runs done, before or now; combinations accepted).
// Told with checked == 0 when a stage begins, then after each step.
struct Progress {
  enum class Stage { checking_combinations, running, verifying } stage;
  std::size_t checked = 0;
  std::size_t done = 0;
  std::size_t total = 0;
};

class StudyObserver {
 public:
  virtual ~StudyObserver() = default;
  virtual void note(const StudyNote&) {}
  virtual void run_started(const RunStarted&) {}
  virtual void cycle_reached(const CycleReached&) {}
  virtual void run_finished(const RunFinished&) {}
  virtual void waiting(const LockWait&) {}
  virtual void progress(const Progress&) {}
};

// Why a study was refused before anything was written.
struct StudyRefusal {
  enum class Kind {
    settings_file,         // `why`: the settings file itself
    settings_unreadable,   // `why`: it could not be read again to be recorded
    run,                   // run `run`'s settings cannot make a run (`why`)
    seed_too_large,        // `first_seed` gives run `runs` - 1 the seed `last_seed`, more than `largest_seed`
    another_plan,          // `folder` holds another study; `why`: the first difference of the plans
    another_results_version,  // `why`: the folder was planned by a build whose runs come out differently
    folder,                // `why`: the folder is not one a study may write into
  };
  Kind kind = Kind::run;
  std::size_t run = 0;
  uint32_t first_seed = 0;
  std::size_t runs = 0;
  uint64_t last_seed = 0;
  uint64_t largest_seed = 0;
  std::filesystem::path folder;
  std::string why;
};

struct StudyOutcome {
  enum class Result {
    done,     // every run of this process's shard is done (see `collection` for the verification)
    refused,  // nothing written: `refusal`
    failed,   // `failure` (the folder, memory) or runs in `failed_runs`
    stopped,  // stopped on request (`stop`) before all runs were done
  };
  Result result = Result::done;
  std::optional<StudyRefusal> refusal;
  std::string failure;  // a failure of the study as a whole; "" when none
  std::vector<RunFinished> failed_runs;  // in the order they failed
  StopKind stop = StopKind::none;
  std::size_t runs = 0;         // of the whole study (of replicates until sure: those its rounds needed so far)
  std::size_t planned_runs = 0;  // the runs the plan numbers, each with its seed (of replicates until sure, M a point)
  std::size_t ran = 0;          // runs done by this call
  std::size_t done_before = 0;  // runs found done
  std::size_t stopped_runs = 0;  // runs that wrote their checkpoint and stopped
  uint32_t first_seed = 0;
  // Of replicates until sure: the points that ran their M replicates without
  // their interval becoming as narrow as asked, in order.
  std::vector<std::size_t> reached_max;
  // The summary collected at the end of a study in one shard that ran every
  // run; nothing for a shard of many, which leave it to a collection of their own.
  std::optional<Collection> collection;
};

StudyOutcome run_study(const StudyRunSetup& setup, StudyObserver& observer, const StopRequest& stop);

}  // namespace kivra::study
