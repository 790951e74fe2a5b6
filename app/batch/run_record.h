#pragma once
// The record of the run whose tables the folder of a single run holds
// (run.record): what the run is (its definition: seed, settings, set keys,
// cycles, what it saves), the build that ran it, and whether it has ended.
// It is written whole when the run starts and again when it ends. A resume
// reads it to know which run the folder's checkpoint must be of, and whether
// anything is left to do.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kivra::batch {

inline constexpr const char* kRunRecordFile = "run.record";

struct SingleRunRecord {
  std::string definition;                    // definition_lines of the run
  std::optional<int32_t> ended_after_cycle;  // the run's last cycle, once it has ended
};

// Writes the record in one step: "" or what failed, naming the file.
std::string write_run_record(const std::filesystem::path& dir, const SingleRunRecord& record);

// Reads the folder's record: "" or why not, naming the file (is_missing()
// for a folder without one).
std::string read_run_record(const std::filesystem::path& dir, SingleRunRecord& record);

}  // namespace kivra::batch
