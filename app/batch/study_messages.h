#pragma once
// What kivra-batch says on standard error of the study library's values.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "study/folder_files.h"
#include "study/summary_collection.h"

namespace kivra::batch {

// Says "another process holds FILE (WHOSE); waiting for it" on `err`.
study::WaitingForLock tell_waiting(std::ostream& err);

// Collects the summary of `dir`, naming each fault on `err` and showing the
// runs verified on `progress` (null: quiet). Exit codes: 0 every run
// verified; 2 the folder holds no study, or one planned by a build of another
// results version; 1 any other fault (the summary's own
// failure is the caller's to tell, as it differs).
int collect_and_tell(const std::filesystem::path& dir, std::ostream& err, std::ostream* progress,
                     study::Collection& c);

// The same for a collection already made: its faults named, the exit code.
int tell_collection(const study::Collection& c, std::ostream& err);

// "reached 20: points 3, 7" or "reached 20: none": the points of replicates
// until sure that ran their M replicates without being sure.
std::string reached_max_text(const std::vector<std::size_t>& points, int max_replicates);

}  // namespace kivra::batch
