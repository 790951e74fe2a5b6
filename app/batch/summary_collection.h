#pragma once
// The sweep's summary: DIR/kivramr.dat rebuilt from the run folders in run
// order, so that the summary syntax file reads it like any other. Every run is
// verified against its run.done and the plan first; the summary holds exactly
// the runs that pass, and every run that does not is named.

#include <filesystem>
#include <ostream>
#include <string>

namespace kivra::batch {

struct Collection {
  int code = 0;           // 0 every run verified; 1 a run failed or a file could not be written; 2 no sweep folder
  std::size_t runs = 0;   // runs of the plan
  std::size_t verified = 0;
  std::string summary_failure;  // why the summary could not be written; "" when it was
  std::string note;             // what the folder holds besides the sweep, left as it is
};

// Writes "kivra-batch: FOLDER: WHY" on `err` for every run that fails and
// for any other fault; shows progress on `progress` (null: quiet). The
// failure to write the summary and the note are the caller's to tell.
Collection collect_summaries(const std::filesystem::path& dir, std::ostream& err, std::ostream* progress);

}  // namespace kivra::batch
