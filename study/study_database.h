#pragma once
// A study's results in one SQLite database, study.sqlite, built from the
// verified runs of its folder: the plan line by line, one row per run (its
// index, seed, keys and summary line), the detailed tables' cycles and the
// one-cycle tables' agents, the runs left out with the reason, and views that
// join the runs to their cycles and agents. The caller verifies the folder
// and says where each run's tables are; the builder reads them a row at a
// time, so a study of any size is built in the memory of its list of runs.
//
// The database is written beside its place under a temporary name, in one
// transaction, and renamed into place only when whole: a reader sees the old
// database or the new one, and a build that fails (the disk full) leaves the
// old one, or none, as it was. The same input gives the same rows.
//
// Tables (columns named as database_columns.h says):
//   schema_version (version, written_by)
//   plan (line, name, value)            one row per line of the plan, "name: value"
//   runs (run, seed, status, build, the keys..., the summary's columns...)
//   cycles (run, the detailed table's columns...), unique index on (run, cycle)
//   one_cycle (run, the one-cycle table's columns...), unique index on (run, agent)
//   left_out (run, seed, reason)
// Views: run_cycles (runs joined to cycles), run_agents (runs joined to one_cycle).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kivra::study {

inline constexpr const char* kStudyDatabaseName = "study.sqlite";
// Raised whenever a table, a column or a view changes its name or meaning.
inline constexpr int kStudyDatabaseVersion = 1;

// A verified run and where its tables are.
struct DatabaseRun {
  std::size_t index = 0;
  uint32_t seed = 0;
  std::vector<std::string> values;   // one per DatabaseInput::keys, as the settings file holds it
  int32_t cycles = 0;                // the cycles the plan gives the run; 0 when not known
  std::optional<std::string> build;  // the build of the program that ran it, when its record says
  std::filesystem::path summary;     // its kivramr.dat: the header and the run's one line
  std::filesystem::path detailed;    // its kivradet.dat; empty when the run saved none
  std::filesystem::path one_cycle;   // its kivracyc.dat; empty when the run saved none
};

// A run that is not in the database, and why.
struct LeftOutRun {
  std::size_t index = 0;
  std::optional<uint32_t> seed;
  std::string reason;
};

struct DatabaseInput {
  std::vector<std::string> plan_lines;    // the plan's lines, without their line ends
  char decimal_separator = '.';           // the one the tables are written with
  std::vector<std::string> keys;          // "pd.DC": every swept and set key, in the plan's order
  std::vector<DatabaseRun> runs;          // the verified runs, in any order
  std::vector<LeftOutRun> left_out;       // the runs that failed verification
  std::optional<std::string> written_by;  // the build of the program that writes the database
};

// What a build did.
struct DatabaseBuilt {
  // "" when the new database is in place; else the database's path and why
  // it could not be written (the database there before is left as it was).
  std::string error;
  std::size_t runs = 0;      // rows of runs
  std::size_t cycles = 0;    // rows of cycles
  std::size_t agents = 0;    // rows of one_cycle
  std::size_t left_out = 0;  // rows of left_out: the input's and the unreadable runs
  // Verified runs whose tables could not be read (a header or a line that is
  // not the table's): left out, with the file, the line and why.
  std::vector<LeftOutRun> unreadable;
};

// Called after each run is written, with the runs written and the runs in all.
using DatabaseProgress = std::function<void(std::size_t done, std::size_t runs)>;

// Builds the database at `database` (the study folder's kStudyDatabaseName)
// from the input. Prints nothing.
DatabaseBuilt build_study_database(const std::filesystem::path& database, const DatabaseInput& input,
                                   const DatabaseProgress& progress = {});

}  // namespace kivra::study
