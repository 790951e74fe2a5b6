#pragma once
// All the state of one simulation: the settings, the run's own state (its
// values, random source, grid, agent table, counters, statistics and table
// buffers), the work lists and the flags that user commands set. It is
// allocated once (make_simulation) and nothing is allocated while a run goes
// on; several simulations can live side by side, one per thread.

#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "engine/agent.h"
#include "engine/frontend.h"
#include "engine/params.h"
#include "engine/random_source.h"
#include "engine/run_state.h"
#include "engine/statistics_types.h"

namespace kivra {

constexpr int kMaxSide = 100;
constexpr int kMaxAgents = 10000;
constexpr int kFirstSlot = 2;  // 0 and 1 mean empty and obstacle in the grid
constexpr int kLastSlot = kFirstSlot + kMaxAgents - 1;
constexpr int kNeighbourRoom = 400;  // the largest ring has 8 * 49 cells
constexpr int kHistoryRoom = 600;
constexpr int kDetailBatch = 1000;  // detailed-table rows written at a time

// Where a run stands, which says whether it can be saved and how it goes on
// from a saved state: between two cycles (a cycle's end has been told to the
// frontend), or paused between two turns of a cycle.
enum class RunPlace : uint8_t { elsewhere, between_cycles, paused_between_turns };

struct Cell {
  int16_t x, y;
};

// One entry of the reproduction step's candidate list.
struct ReproCandidate {
  int32_t slot;
  int32_t score;
};

// Where a run's tables go and how their numbers are written.
struct OutputPlace {
  std::string dir = ".";          // the folder of the tables
  char decimal_separator = '.';   // the user's locale's
  // The folder is the run's alone (a study's run folder, locked and emptied):
  // its summary is written whole, with no other process to share it with.
  bool own_folder = false;
};

struct Simulation {
  TSimParams params;  // the settings; a run never writes them
  RunState run;
  RandomSource rng;

  // The world, indexed [x][y] from 1: 0 empty, 1 obstacle, else a slot number.
  int32_t world[kMaxSide + 1][kMaxSide + 1];
  TAgent agents[kLastSlot + 1];  // slots kFirstSlot..kLastSlot
  // Every slot below this one is taken, so find_free_slot starts here. The
  // functions that free a slot (clear_agent, remove_agent) lower it, and
  // compute_colors, which marks a slot taken, raises it past taken slots.
  int free_slot_floor = kFirstSlot;
  // No slot above this one is live, so the scans over the live agents stop
  // here: compute_colors raises it, and freeing the highest live slot lowers it.
  int live_slot_ceiling = kFirstSlot - 1;
  // No slot above this one has been taken since the table was last cleared
  // whole, so a run's start clears only the slots up to it: a study's runs
  // of a small world then do not each clear ten thousand slots.
  // compute_colors raises it; it falls only when the table is cleared.
  int slot_high_water = kFirstSlot - 1;

  // Work lists, 0-based here: neighbours[0] is the first cell listed.
  Cell neighbours[kNeighbourRoom];
  int16_t n_neighbours;
  int16_t turn_order[kMaxAgents];

  // Run counters.
  int32_t cycle;
  int16_t turn;  // 1-based position in turn_order of the acting agent
  int16_t turn_count;  // how many agents turn_order lists this cycle
  RunPlace place;
  int32_t last_id;
  int16_t cell_count;
  int16_t pd_games, pd_cc, pd_dd;
  int16_t ca_games, ca_coop;
  int32_t society_wealth;
  // This cycle's game counts, kept when the statistics step resets the counters.
  int16_t last_pd_games, last_ca_games;

  // Run-state flags.
  bool running, paused, stop_requested;
  bool obstacle_mode, new_agent_mode;

  // Statistics of the latest cycle, the history and the summary accumulators.
  TCycleStats cycle_stats;
  THistorySample history[kHistoryRoom + 1];  // samples 1..history_len
  int16_t history_len;
  float sum_cc, sum_dd, sum_c_ca;
  int16_t picture_count;

  // Reproduction's candidate list, entries 1..n.
  ReproCandidate candidates[kMaxAgents + 1];

  // The detailed table of the current run. Whether the run writes it is
  // decided once, when the run starts.
  bool details_this_run;
  std::FILE* detailed_file;
  std::string detailed_path;  // where detailed_file was opened, for error messages
  TCycleStats detail_rows[kDetailBatch + 1];  // rows 1..detail_row_count
  int16_t detail_row_count;

  OutputPlace output;

  Frontend* frontend;  // never null; the headless one unless the desktop or kivra-batch attaches its own
  HeadlessFrontend headless;

  Simulation();
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // A simulation takes some 8 MB in one piece. It asks the system for huge
  // pages, which spares the two thousand page faults of small ones: on a
  // virtual machine the first simulation of a process takes 1 to 5 ms to make
  // instead of 30 to 65, and a kivra-batch run of 150 cycles 55 ms instead of
  // 89. A cycle runs no faster or slower either way.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::align_val_t alignment);
  // A thread keeps the block of the simulation it deleted last for the next
  // one it makes (simulation.cpp says why).
  static void operator delete(void* p, std::size_t size);
  static void operator delete(void* p, std::size_t size, std::align_val_t alignment);
};

// Simulations are large; they live on the heap.
std::unique_ptr<Simulation> make_simulation();

// Makes `sim` what make_simulation makes, whatever runs it held: the
// settings, the random source, the grid (obstacles too), the agent table,
// the counters, the statistics and buffers as new, the detailed table closed
// and the headless frontend attached. A study's job resets its one
// simulation for each run: clearing only the agent slots taken since the
// table was last cleared costs a small world's run far less than making 9 MiB
// anew.
void reset_simulation(Simulation& sim);

// The live agents lie in slots kFirstSlot .. cell_count + 1 (every cell full
// puts the last one in cell_count + 1). Every scan over the live agents goes
// through this one function, in ascending slot order.
// Slots above live_slot_ceiling are all free and are not visited.
inline int last_live_slot_bound(const Simulation& sim) {
  const int last = sim.cell_count + 1;
  return sim.live_slot_ceiling < last ? sim.live_slot_ceiling : last;
}

template <class Visit>
void for_each_live_agent(Simulation& sim, Visit&& visit) {
  const int last = last_live_slot_bound(sim);
  for (int s = kFirstSlot; s <= last; ++s)
    if (is_live(sim.agents[s])) visit(s);
}

template <class Visit>
void for_each_live_agent(const Simulation& sim, Visit&& visit) {
  const int last = last_live_slot_bound(sim);
  for (int s = kFirstSlot; s <= last; ++s)
    if (is_live(sim.agents[s])) visit(s);
}

}  // namespace kivra
