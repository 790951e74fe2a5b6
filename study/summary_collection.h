#pragma once
// The study's summary: DIR/kivramr.dat rebuilt from the run folders in run
// order, so that the summary syntax file reads it like any other, and its
// database, DIR/study.sqlite, built afresh from the same runs. Every run is
// verified against its run.done and the plan first; the summary and the
// database hold exactly the runs that pass, and every run that does not is
// named (in the database, with the reason). Only a collection writes the
// database: the shards of a study, on a shared file system, never do.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "study/folder_files.h"
#include "study/study_database.h"

namespace kivra::study {

struct Collection {
  bool plan_unreadable = false;     // the folder's plan could not be read (`faults` says why)
  bool no_study = false;            // ... as the folder records none
  bool other_results = false;       // the folder was planned by a build of another results version (`faults` says so)
  std::string build_note;           // the folder was planned by another build of this results version
  std::vector<std::string> faults;  // in the order met, each naming its file: the plan, the runs' table, a run
  std::size_t runs = 0;             // runs of the plan (of replicates until sure: those its rounds needed)
  // Of replicates until sure: the points that ran their M replicates without
  // being sure, in order.
  std::vector<std::size_t> reached_max;
  int max_replicates = 0;  // M; 0 for a study of a fixed number of replicates
  std::size_t verified = 0;
  std::string summary_failure;  // why the summary could not be written; "" when it was
  DatabaseBuilt database;       // what became of the database (its `error`: why it could not be written)
  std::string note;             // what the folder holds besides the study, left as it is

  bool complete() const {
    return !no_study && !other_results && faults.empty() && summary_failure.empty() && database.error.empty() &&
           database.unreadable.empty();
  }
};

// Told after each run is checked: how many are, of how many.
using CollectionProgress = std::function<void(std::size_t checked, std::size_t total)>;

// `progress` is told of the runs verified, `database_progress` of the runs
// written into the database.
Collection collect_summaries(const std::filesystem::path& dir, const WaitingForLock& waiting,
                             const CollectionProgress& progress, const DatabaseProgress& database_progress = {});

}  // namespace kivra::study
