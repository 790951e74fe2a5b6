#include "engine/simulation.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/agent_table.h"

namespace kivra {

Simulation::Simulation() {
  // reset_simulation clears the slots taken since the table was last
  // cleared whole; a new table is cleared whole first.
  for (TAgent& agent : agents) agent = cleared_agent();
  detailed_file = nullptr;
  reset_simulation(*this);
}

Simulation::~Simulation() {
  if (detailed_file) std::fclose(detailed_file);
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t whole_huge_pages(std::size_t size) { return (size + kHugePage - 1) / kHugePage * kHugePage; }

// A study makes a simulation for each run, one run after the other on each
// of its threads. The block of the simulation a thread deleted last serves
// the next one it makes: the system would otherwise unmap the 9 MiB, then
// map, zero and fault them in again for every run. A thread keeps at most
// one such block, given back when the thread ends, so memory does not grow.
struct SpareBlock {
  void* block = nullptr;
  ~SpareBlock() { std::free(block); }
};
thread_local SpareBlock spare;

}  // namespace

void* Simulation::operator new(std::size_t size) { return operator new(size, std::align_val_t{alignof(Simulation)}); }

void* Simulation::operator new(std::size_t size, std::align_val_t) {
  // Every simulation has the same size, so any spare block fits.
  if (size == sizeof(Simulation) && spare.block) return std::exchange(spare.block, nullptr);
  const std::size_t whole_pages = whole_huge_pages(size);
  void* p = std::aligned_alloc(kHugePage, whole_pages);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only a hint: where huge pages are not to be had, small ones serve.
  ::madvise(p, whole_pages, MADV_HUGEPAGE);
#endif
  return p;
}

void Simulation::operator delete(void* p, std::size_t size) {
  if (size == sizeof(Simulation) && !spare.block) {
    spare.block = p;
    return;
  }
  std::free(p);
}

void Simulation::operator delete(void* p, std::size_t size, std::align_val_t) { operator delete(p, size); }

std::unique_ptr<Simulation> make_simulation() { return std::make_unique<Simulation>(); }

void reset_simulation(Simulation& sim) {
  if (sim.detailed_file) std::fclose(sim.detailed_file);  // of a run loaded and never continued
  sim.detailed_file = nullptr;
  sim.detailed_path.clear();
  sim.params = TSimParams();
  sim.run = RunState();
  sim.rng = RandomSource();
  std::memset(sim.world, 0, sizeof sim.world);
  // Slots above the high-water mark are clear already: a study's runs of a
  // small world do not each clear ten thousand.
  for (int s = kFirstSlot; s <= sim.slot_high_water; ++s) sim.agents[s] = cleared_agent();
  sim.free_slot_floor = kFirstSlot;
  sim.live_slot_ceiling = kFirstSlot - 1;
  sim.slot_high_water = kFirstSlot - 1;
  std::memset(sim.neighbours, 0, sizeof sim.neighbours);
  sim.n_neighbours = 0;
  std::memset(sim.turn_order, 0, sizeof sim.turn_order);
  sim.cycle = 0;
  sim.turn = 0;
  sim.turn_count = 0;
  sim.place = RunPlace::elsewhere;
  sim.last_id = 0;
  sim.cell_count = 0;
  sim.pd_games = sim.pd_cc = sim.pd_dd = sim.ca_games = sim.ca_coop = 0;
  sim.society_wealth = 0;
  sim.last_pd_games = sim.last_ca_games = 0;
  sim.running = sim.paused = sim.stop_requested = false;
  sim.obstacle_mode = sim.new_agent_mode = false;
  std::memset(&sim.cycle_stats, 0, sizeof sim.cycle_stats);
  std::memset(sim.history, 0, sizeof sim.history);
  sim.history_len = 0;
  sim.sum_cc = sim.sum_dd = sim.sum_c_ca = 0.0f;
  sim.picture_count = 1;
  std::memset(sim.candidates, 0, sizeof sim.candidates);
  sim.details_this_run = false;
  std::memset(sim.detail_rows, 0, sizeof sim.detail_rows);
  sim.detail_row_count = 0;
  sim.output = OutputPlace();
  sim.frontend = &sim.headless;
}

}  // namespace kivra
