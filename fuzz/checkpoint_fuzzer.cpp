// Arbitrary bytes as a run's checkpoint, taken the whole way kivra-batch
// --resume takes it: loaded into a simulation whose folder holds a detailed
// table, and when the loader accepts it, the run goes on for a few cycles.
//
// The first byte chooses what the rest is: even, the whole file; odd, the
// state alone, which the fuzzer wraps in a correct header and checksum so
// that mutations reach the decoder and its checks instead of stopping at the
// checksum.
//
// The seed files (corpus/checkpoint) are checkpoints of small runs (4 x 4 to
// 6 x 6 worlds; both games, each alone; saved between cycles and paused in a
// cycle; with and without the detailed table), whole and as their state
// alone, one cut short and one of another format version, and two of format
// 1, which the program still reads. A change of the format needs new ones:
// checkpoint_seeds makes them.
//
// Nothing may crash, hang or trip AddressSanitizer or
// UndefinedBehaviorSanitizer; a refusal that changed the table file, or an
// accepted checkpoint whose run does not return to idle, stops the fuzzer
// with a message and an abort.

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/detailed_table.h"
#include "engine/simulation.h"
#include "fuzz/fuzz_scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kMostCycles = 2;  // cycles a run goes on after an accepted checkpoint
constexpr std::size_t kTableFiller = 4096;

using kivra::fuzz::broken;
using kivra::fuzz::fresh_simulation;
using kivra::fuzz::g_folder;

void write_file(const fs::path& path, const std::string& bytes) { kivra::fuzz::write_file(path, bytes.data(), bytes.size()); }

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void put_number(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The state wrapped in the header a checkpoint of this format has.
std::string with_header(const std::string& body) {
  std::string file = "KivraCheckpoint\n";
  put_number(file, kivra::kCheckpointFormat, 4);
  const std::string program = "kivra fuzz";
  put_number(file, program.size(), 2);
  file += program;
  put_number(file, body.size(), 8);
  const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()),
                            static_cast<uInt>(body.size()));
  put_number(file, crc, 4);
  return file + body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kivra::fuzz::make_scratch_folder("checkpoint_fuzzer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const fs::path checkpoint = g_folder / kivra::kCheckpointFileName;
  write_file(checkpoint, data[0] % 2 ? with_header(rest) : rest);
  // A detailed table that a saved run may have written part of.
  const fs::path table = g_folder / kivra::kDetailedTableName;
  const std::string table_text = kivra::detailed_table_header() + std::string(kTableFiller, 'x');
  write_file(table, table_text);

  kivra::Simulation& sim = fresh_simulation();
  sim.output.dir = g_folder.string();
  const kivra::CheckpointLoad load = kivra::load_checkpoint(sim, checkpoint.string());
  if (!load.loaded()) {
    if (load.message.empty()) broken("a refusal without a message");
    if (read_file(table) != table_text) broken("a refused checkpoint changed the detailed table");
    if (sim.cycle != 0 || sim.run.n_agents != 0) broken("a refused checkpoint changed the simulation");
    return 0;
  }
  sim.params.n_cycles = std::min(sim.params.n_cycles, sim.cycle + kMostCycles);
  const kivra::RunOutcome outcome = kivra::continue_run(sim);
  if (outcome.end == kivra::RunEnd::refused) broken("a loaded run was refused: " + outcome.message);
  if (sim.running) broken("the run did not return to idle");
  return 0;
}
