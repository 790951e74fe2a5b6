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
//   u16 + n   the build that wrote it: its identity on one line (build_identity.h);
//             "kivra 1.0" in the checkpoints of version 1.0
//   u64       length of the body
//   u32       CRC-32 of the body
//   body      the run's record (u32 + n, the caller's text), then the state,
//             field by field (checkpoint.cpp lists them in order), with the
//             CRC-32 of the tables written before the checkpoint
// Format 1, which the program still reads, has neither the run's record nor
// the tables' CRC-32.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/simulation.h"

namespace kivra {

// The name a run's checkpoint has in its output folder.
inline constexpr const char* kCheckpointFileName = "kivra.checkpoint";
inline constexpr uint32_t kCheckpointFormat = 2;

// Why a checkpoint was not loaded.
enum class CheckpointRefusal {
  none,          // loaded
  unreadable,    // the file could not be read (missing, no permission)
  damaged,       // not a checkpoint, cut short, its checksum wrong or its contents impossible
  other_format,  // written in another format version
  other_run,     // does not belong to the run in this folder, or its tables do not go as far
  other_results, // written by a build of another results version, whose runs come out differently
  busy,          // a run is in progress in this simulation
};

// The CRC-32 of a table's first `bytes` bytes: a run that writes checkpoints
// keeps it from one to the next, so that each reads only the rows added since.
struct TablePrefixSum {
  uint64_t bytes = 0;
  uint32_t crc = 0;  // zlib's CRC-32 of no bytes
};

struct CheckpointLoad {
  CheckpointRefusal refusal = CheckpointRefusal::none;
  std::string message;  // what was wrong, naming the file; "" when loaded
  bool earlier_format = false;    // loaded from a checkpoint of format 1
  std::string build;              // the build that wrote it, as it records it
  TablePrefixSum detailed_table;  // of the rows on disk when loaded
  bool loaded() const { return refusal == CheckpointRefusal::none; }
};

// Whether the run can be saved now: a run is under way and stands between
// two cycles, or is paused between two turns (the pause loop of a cycle).
bool can_save_run(const Simulation& sim);

// Writes the run's checkpoint to `path` (atomically; the detailed table's
// rows written so far are flushed and forced to the disk first, so that the
// checkpoint never records more than the disk holds). `run_record` is the
// caller's description of the run, which a load can be asked to match;
// `detailed_sum`, when given, is the detailed table's sum at the previous
// checkpoint of this run, and is brought up to date. Returns "" or what
// failed; on failure an older file at `path` is left as it was.
std::string save_checkpoint(const Simulation& sim, const std::string& path, const std::string& run_record = "",
                            TablePrefixSum* detailed_sum = nullptr);

// What the run in the folder must be, when the caller knows it.
struct CheckpointMatch {
  std::optional<int32_t> seed;         // the seed the folder records for the run
  const TSimParams* params = nullptr;  // the settings the folder records for the run
  // The record of the folder's run: a checkpoint saved with another is
  // refused. Nothing: not compared.
  std::optional<std::string> run_record;
  // Whether a checkpoint of format 1, which records no run, is taken.
  bool earlier_format = true;
};

// Loads the checkpoint at `path` into an idle simulation; only a regular file
// is read, never through a symbolic link and never waiting for a writer. The
// tables are those of the folder sim.output.dir, which the caller sets first:
// the detailed table there must begin with the bytes the checkpoint records
// (with the table's header), and the one-cycle table must be the one the run
// wrote when its cycle came before the checkpoint; the detailed table is cut
// back to those bytes and left open for the rows to come. On success the simulation holds the saved run, not running
// and not paused, sim.place telling where it stood; continue_run goes on
// with it. On refusal nothing is changed, neither the simulation nor a file.
CheckpointLoad load_checkpoint(Simulation& sim, const std::string& path, const CheckpointMatch& match = {});

}  // namespace kivra
