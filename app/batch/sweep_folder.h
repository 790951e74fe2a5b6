#pragma once
// The top of a sweep folder: the recorded plan (sweep_plan.txt), the runs'
// table (runs.tsv), the collected summary (kivramr.dat), the folder's lock
// (sweep.lock) and a folder per run. A sweep writes into an empty folder or
// into one that records the same plan; it never removes or truncates a file
// that no sweep wrote.

#include <filesystem>
#include <ostream>
#include <string>

#include "app/batch/folder_files.h"
#include "app/batch/run_plan.h"

namespace kivra::batch {

inline constexpr const char* kRunsTableFile = "runs.tsv";
inline constexpr const char* kFolderLockFile = "sweep.lock";

// The plan recorded in `dir`: "" when it was read, else the reason
// (is_missing() when the folder records none).
std::string read_recorded_plan(const std::filesystem::path& dir, std::string& text);

// Takes the folder's lock, saying on `err` when another process holds it
// and this one waits.
FileLock::Result lock_sweep_folder(const std::filesystem::path& dir, FileLock& lock, std::ostream& err,
                                   std::string& why);

// The entries of `dir` that no sweep with `runs` runs writes, in name order,
// as "NAME, NAME (a symbolic link), ..."; "" when there is none. A folder
// that records no plan may hold only the lock and temporary files.
std::string foreign_entries(const std::filesystem::path& dir, std::size_t runs, bool planned);

struct FolderReady {
  int code = 0;         // 0 ready; 2 refused (nothing changed); 1 an input/output error
  std::string message;  // why not, naming the file
};

// Makes `dir` ready for a sweep with the plan `plan_text`: a new folder
// records it, a folder with a plan must record the same one; the folder may
// hold nothing else that no sweep wrote. Then the temporary files of killed
// processes are removed and runs.tsv is written unless it already lists the
// plan's runs. All of it under the folder's lock.
FolderReady ready_sweep_folder(const std::filesystem::path& dir, const std::string& plan_text, const RunPlan& runs,
                               std::ostream& err);

// Whether runs.tsv lists exactly the plan's runs: "" when it does, else the
// first line that differs.
std::string runs_table_difference(const std::filesystem::path& dir, const RunPlan& runs);

}  // namespace kivra::batch
