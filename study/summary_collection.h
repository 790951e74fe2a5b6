#pragma once
// The study's summary: DIR/kivramr.dat rebuilt from the run folders in run
// order, so that the summary syntax file reads it like any other. Every run is
// verified against its run.done and the plan first; the summary holds exactly
// the runs that pass, and every run that does not is named.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "study/folder_files.h"

namespace kivra::study {

struct Collection {
  bool plan_unreadable = false;     // the folder's plan could not be read (`faults` says why)
  bool no_study = false;            // ... as the folder records none
  std::vector<std::string> faults;  // in the order met, each naming its file: the plan, the runs' table, a run
  std::size_t runs = 0;             // runs of the plan
  std::size_t verified = 0;
  std::string summary_failure;  // why the summary could not be written; "" when it was
  std::string note;             // what the folder holds besides the study, left as it is

  bool complete() const { return !no_study && faults.empty() && summary_failure.empty(); }
};

// Told after each run is checked: how many are, of how many.
using CollectionProgress = std::function<void(std::size_t checked, std::size_t total)>;

Collection collect_summaries(const std::filesystem::path& dir, const WaitingForLock& waiting,
                             const CollectionProgress& progress);

}  // namespace kivra::study
