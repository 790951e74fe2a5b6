#pragma once
// The top of a sweep folder: the recorded plan (sweep_plan.txt), the runs'
// table (runs.tsv), the collected summary (kivramr.dat), the folder's lock
// (sweep.lock), a folder per run, the database (study.sqlite) and the report
// (report.html, report/). A sweep writes into an empty folder or into one
// that records the same plan; it never removes or truncates a file that no
// sweep wrote.

#include <filesystem>
#include <ostream>
#include <string>

#include "study/folder_files.h"
#include "study/run_numbering.h"

namespace kivra::study {

inline constexpr const char* kRunsTableFile = "runs.tsv";
inline constexpr const char* kFolderLockFile = "sweep.lock";
// The report of the study's runs: its page and the folder of its tables.
inline constexpr const char* kReportPage = "report.html";
inline constexpr const char* kReportFolder = "report";

// The plan recorded in `dir`: "" when it was read, else the reason
// (is_missing() when the folder records none).
std::string read_recorded_plan(const std::filesystem::path& dir, std::string& text);

// Takes the folder's lock, telling `waiting` when another process holds it
// and this one waits (until `stop` asks the runs to stop).
FileLock::Result lock_sweep_folder(const std::filesystem::path& dir, FileLock& lock, const WaitingForLock& waiting,
                                   const StopRequest* stop, std::string& why);

// The entries of a folder that records no plan, other than a lock and
// temporary files, in name order, as "NAME, NAME, ..."; "" when there is none.
std::string foreign_entries(const std::filesystem::path& dir);

// What a sweep's folder holds besides the sweep of `runs` runs.
struct Strangers {
  // The first entry that stands where the sweep writes, as "NAME, a folder
  // where the sweep keeps its summary"; "" when none does.
  std::string in_the_way;
  // The entries whose names the sweep does not use (a researcher's notes),
  // as "NAME, NAME, NAME and 2 more", and how many; they are left alone.
  std::string left_alone;
  std::size_t left_alone_count = 0;
};
Strangers strangers_in_sweep_folder(const std::filesystem::path& dir, std::size_t runs);

// The note that names the entries left alone; "" when there are none.
std::string left_alone_note(const std::filesystem::path& dir, const Strangers& strangers);

struct FolderReady {
  enum State {
    ready,
    refused,  // the folder is not this study's to write into; nothing was changed
    failed,   // an input/output error
  } state = ready;
  std::string message;  // why not, naming the file
  std::string note;     // what the folder holds besides the sweep, left as it is
};

// Makes `dir` ready for a sweep with the plan `plan_text`: a new folder
// records it, a folder with a plan must record the same one; in a new folder
// nothing may be found that no sweep wrote, in a planned one nothing where
// the sweep writes (other entries are left alone and named in the note).
// Then the temporary files of killed processes are removed and runs.tsv is
// written unless it already lists the plan's runs. All of it under the
// folder's lock.
FolderReady ready_sweep_folder(const std::filesystem::path& dir, const std::string& plan_text, const RunPlan& runs,
                               const WaitingForLock& waiting, const StopRequest* stop);

// Whether runs.tsv lists exactly the plan's runs: "" when it does, else the
// first line that differs.
std::string runs_table_difference(const std::filesystem::path& dir, const RunPlan& runs);

}  // namespace kivra::study
