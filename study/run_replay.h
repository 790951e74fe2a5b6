#pragma once
// A run of a study replayed outside its folder: from the seed, the settings
// and the swept values the folder's plan records, without windows, to a
// cycle, where its checkpoint is saved for the windows to go on from. The
// study's folder is only read: the replay's tables and checkpoint go to a
// folder of their own, and its detailed table up to that cycle is the study
// run's, byte for byte.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kivra::study {

// The checkpoint's file name in the replay's folder.
inline constexpr const char* kReplayCheckpointFile = "replay.checkpoint";

struct ReplayedRun {
  std::string refusal;  // why the run could not be replayed, naming the folder or file; "" when it was
  std::filesystem::path checkpoint;  // the run as it stood at the end of `cycle`
  std::size_t index = 0;
  uint32_t seed = 0;
  int32_t cycle = 0;
  char decimal_separator = '.';  // of the study's tables, which the replay's follow
};

// Replays STUDY/run_NNNN (`run_dir`) to the end of `cycle` (nothing: its
// last) into `out`, which must not lie inside the study's folder.
ReplayedRun replay_study_run(const std::filesystem::path& run_dir, std::optional<int32_t> cycle,
                             const std::filesystem::path& out);

}  // namespace kivra::study
