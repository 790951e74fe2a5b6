#include "engine/simulation.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/agent_table.h"

namespace kivra {

Simulation::Simulation() {
  std::memset(world, 0, sizeof world);
  for (int s = 0; s <= kLastSlot; ++s) clear_agent(*this, s);
  std::memset(neighbours, 0, sizeof neighbours);
  n_neighbours = 0;
  std::memset(turn_order, 0, sizeof turn_order);
  cycle = 0;
  turn = 0;
  turn_count = 0;
  place = RunPlace::elsewhere;
  last_id = 0;
  cell_count = 0;
  pd_games = pd_cc = pd_dd = ca_games = ca_coop = 0;
  society_wealth = 0;
  last_pd_games = last_ca_games = 0;
  running = paused = stop_requested = false;
  obstacle_mode = new_agent_mode = false;
  std::memset(&cycle_stats, 0, sizeof cycle_stats);
  std::memset(history, 0, sizeof history);
  history_len = 0;
  sum_cc = sum_dd = sum_c_ca = 0.0f;
  picture_count = 1;
  std::memset(candidates, 0, sizeof candidates);
  details_this_run = false;
  detailed_file = nullptr;
  std::memset(detail_rows, 0, sizeof detail_rows);
  detail_row_count = 0;
  frontend = &headless;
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

}  // namespace kivra
