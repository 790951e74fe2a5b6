// Checkpoints of the crowded 100 x 100 world after 50 cycles: the time to
// write one (encoding, writing, forcing it to the disk, the rename) and to
// read one back into another simulation, and the file's size; and what
// writing one every 100 cycles costs a run, as the ratio of 100 cycles with
// their checkpoint to the same 100 cycles without, both timed in one run.
// The checkpoints go to TMPDIR (default /tmp), a disk of the machine.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/crowded_world.h"
#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/first_population.h"
#include "engine/run_start.h"

namespace {

namespace fs = std::filesystem;
using kivra::bench::warmed_up_crowded_world;

// A folder of its own for the checkpoints, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "kivra-checkpoint-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string file() const { return (path_ / kivra::kCheckpointFileName).string(); }
  std::string dir() const { return path_.string(); }

 private:
  fs::path path_;
};

void BM_CheckpointWrite(benchmark::State& state) {
  const auto sim = warmed_up_crowded_world();
  ScratchFolder folder;
  for (auto _ : state)
    if (const std::string why = kivra::save_checkpoint(*sim, folder.file()); !why.empty()) state.SkipWithError(why.c_str());
  state.counters["agents"] = sim->run.n_agents;
  state.counters["bytes"] = static_cast<double>(fs::file_size(folder.file()));
}
BENCHMARK(BM_CheckpointWrite)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CheckpointRead(benchmark::State& state) {
  const auto sim = warmed_up_crowded_world();
  ScratchFolder folder;
  kivra::save_checkpoint(*sim, folder.file());
  const auto loaded = kivra::make_simulation();
  loaded->output.dir = folder.dir();
  for (auto _ : state) {
    const kivra::CheckpointLoad load = kivra::load_checkpoint(*loaded, folder.file());
    if (!load.loaded()) state.SkipWithError(load.message.c_str());
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(folder.file()));
}
BENCHMARK(BM_CheckpointRead)->Unit(benchmark::kMillisecond)->Iterations(20);

// Each iteration plays 100 cycles and writes their checkpoint, timing the two
// apart; `ratio` is (cycles + checkpoints) / cycles over all iterations.
void BM_CheckpointEvery100Cycles(benchmark::State& state) {
  auto sim = warmed_up_crowded_world();
  ScratchFolder folder;
  using Clock = std::chrono::steady_clock;
  Clock::duration cycles{}, checkpoints{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int k = 0; k < 100; ++k) {
      ++sim->cycle;
      if (kivra::play_cycle(*sim) != kivra::CycleEnd::go_on) state.SkipWithError("the population died out");
    }
    const auto played = Clock::now();
    if (const std::string why = kivra::save_checkpoint(*sim, folder.file()); !why.empty()) state.SkipWithError(why.c_str());
    checkpoints += Clock::now() - played;
    cycles += played - start;
  }
  const double c = std::chrono::duration<double>(cycles).count();
  const double k = std::chrono::duration<double>(checkpoints).count();
  state.counters["ratio"] = (c + k) / c;
  state.counters["ms_per_100_cycles"] = 1000 * c / static_cast<double>(state.iterations());
  state.counters["ms_per_checkpoint"] = 1000 * k / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CheckpointEvery100Cycles)->Unit(benchmark::kMillisecond)->Iterations(5);

// A checkpoint binds itself to the detailed table's rows written before it
// by their CRC-32. A run that writes checkpoints keeps the sum from one to
// the next and reads only the rows added since (`kept`); without it every
// checkpoint reads the whole table (`whole`). A 10 x 10 world after 30 000
// cycles: some 30 000 rows on disk, 100 cycles between checkpoints.
void BM_CheckpointOfALongDetailedTable(benchmark::State& state) {
  ScratchFolder folder;
  auto sim = kivra::make_simulation();
  kivra::TSimParams& p = sim->params;
  p.w_width = p.w_height = 10;
  p.ini_n_agents = 30;
  p.n_cycles = 1 << 30;
  p.save_details = true;
  p.choose_seed = true;
  p.seed = 7;
  sim->run.malthus_limit = 50;
  sim->output.dir = folder.dir();
  kivra::start_run(*sim);
  kivra::create_first_population(*sim);
  const auto play = [&](int cycles) {
    for (int k = 0; k < cycles; ++k) {
      ++sim->cycle;
      if (kivra::play_cycle(*sim) != kivra::CycleEnd::go_on) state.SkipWithError("the population died out");
    }
  };
  play(30000);
  const bool kept = state.range(0) == 1;
  kivra::TablePrefixSum sum;
  kivra::save_checkpoint(*sim, folder.file(), "", &sum);
  for (auto _ : state) {
    state.PauseTiming();
    play(100);
    state.ResumeTiming();
    if (const std::string why = kivra::save_checkpoint(*sim, folder.file(), "", kept ? &sum : nullptr); !why.empty())
      state.SkipWithError(why.c_str());
  }
  state.counters["table_bytes"] = static_cast<double>(fs::file_size(fs::path(folder.dir()) / "kivradet.dat"));
  state.SetLabel(kept ? "kept" : "whole");
}
BENCHMARK(BM_CheckpointOfALongDetailedTable)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
