#pragma once
// A run saved to a file and loaded again, so that it goes on exactly as if it
// had never stopped: the same draws, the same agents, the same table bytes.
//
// The file holds the whole state a run needs to go on (the random source, the
// agent table with its memories, the grid, the counters, the statistics and
// summary sums, the history, the picture schedule, the settings, and how far
// the detailed table has been written, with the rows still buffered). It is
// written to a new file beside the old one, forced to the disk and renamed
// over it, so that a process killed at any moment leaves the old checkpoint
// or the new one, never half of one.
//
// Layout (numbers little-endian, reals as their IEEE-754 bits):
//   16 bytes  "KivraCheckpoint\n"
//   u32       format version (kCheckpointFormat)
//   u16 + n   the program's version text
//   u64       length of the body
//   u32       CRC-32 of the body
//   body      the state, field by field (checkpoint.cpp lists them in order)

#include <cstdint>
#include <optional>
#include <string>

#include "engine/simulation.h"

namespace kivra {

// The name a run's checkpoint has in its output folder.
inline constexpr const char* kCheckpointFileName = "kivra.checkpoint";
inline constexpr uint32_t kCheckpointFormat = 1;

// Why a checkpoint was not loaded.
enum class CheckpointRefusal {
  none,          // loaded
  unreadable,    // the file could not be read (missing, no permission)
  damaged,       // not a checkpoint, cut short, its checksum wrong or its contents impossible
  other_format,  // written in another format version
  other_run,     // does not belong to the run in this folder, or its tables do not go as far
  busy,          // a run is in progress in this simulation
};

struct CheckpointLoad {
  CheckpointRefusal refusal = CheckpointRefusal::none;
  std::string message;  // what was wrong, naming the file; "" when loaded
  bool loaded() const { return refusal == CheckpointRefusal::none; }
};

// Whether the run can be saved now: a run is under way and stands between
// two cycles, or is paused between two turns (the pause loop of a cycle).
bool can_save_run(const Simulation& sim);

// Writes the run's checkpoint to `path` (atomically; the detailed table's
// rows written so far are flushed and forced to the disk first, so that the
// checkpoint never records more than the disk holds). Returns "" or what
// failed; on failure an older file at `path` is left as it was.
std::string save_checkpoint(const Simulation& sim, const std::string& path);

// What the run in the folder must be, when the caller knows it.
struct CheckpointMatch {
  std::optional<int32_t> seed;         // the seed the folder records for the run
  const TSimParams* params = nullptr;  // the settings the folder records for the run
};

// Loads the checkpoint at `path` into an idle simulation. The tables are
// those of the folder sim.output.dir, which the caller sets first: the
// detailed table there must hold at least the bytes the checkpoint records
// (with the table's header); it is cut back to them and left open for the
// rows to come. On success the simulation holds the saved run, not running
// and not paused, sim.place telling where it stood; continue_run goes on
// with it. On refusal nothing is changed, neither the simulation nor a file.
CheckpointLoad load_checkpoint(Simulation& sim, const std::string& path, const CheckpointMatch& match = {});

}  // namespace kivra
