#include "engine/movement.h"

#include <algorithm>
#include <limits>

#include "engine/memory.h"
#include "engine/neighbourhood.h"
#include "engine/selection.h"

namespace kivra {

namespace {

// A neighbourhood of radius 1 has at most eight cells.
constexpr int kMaxNeighbours = 8;

// The eight directions of the random rule, indexed by the draw 1..8.
constexpr int kStepX[9] = {0, 0, 0, -1, -1, -1, 1, 1, 1};
constexpr int kStepY[9] = {0, -1, 1, 0, -1, 1, 0, -1, 1};

// One coordinate of an avoidance move away from the worst neighbour's
// coordinate w, on an axis of `size` cells. Returns false when the step would
// leave a flat world: an agent on its edge never avoids.
bool step_away(int c0, int w, int size, bool flat, int& out) {
  if (c0 > 1 && c0 < size) {
    out = w > c0 ? c0 - 1 : w < c0 ? c0 + 1 : c0;
    return true;
  }
  if (flat) return false;
  // On the torus the neighbour across the edge lies on the far side.
  if (c0 == 1) out = w == 2 ? size : w == size ? 2 : 1;
  else out = w == 1 ? size - 1 : w == size - 1 ? 1 : size;
  return true;
}

// The intentional rule; `found` tells whether it found anyone to go to or to
// avoid.
Target intentional_target(Simulation& sim, int slot, int x0, int y0, bool& found) {
  const TSimParams& p = sim.params;
  // The neighbouring cells in the order of neighbourhood(), listed here
  // rather than in the simulation's shared list: nothing reads them after
  // the turn.
  Cell cells[kMaxNeighbours];
  int n = 0;
  for_each_cell_within(p, x0, y0, 1, [&](int cx, int cy) { cells[n++] = {static_cast<int16_t>(cx), static_cast<int16_t>(cy)}; });
  int i;
  do i = sim.rng.random_int(n + 1);
  while (i < 1 || i > n);

  // What the agent expects from the agent on each neighbouring cell. About
  // half the cells of a crowded world are empty, and which ones is past any
  // guessing, so every cell is looked at the same way: an empty cell (or an
  // obstacle) reads slot 0 or 1, which no agent ever takes, and is then left
  // out of the choice.
  const TAgent& me = sim.agents[slot];
  bool occupied[kMaxNeighbours];
  int expected[kMaxNeighbours];
  for (int k = 0; k < n; ++k) {
    const int32_t o = sim.world[cells[k].x][cells[k].y];
    occupied[k] = o > 1;
    expected[k] = expectation_of(me, sim.agents[o].id, p.DD);
  }

  // The examination goes round the list from the starting cell and ends on
  // the starting cell again (n + 1 cells). Going to the best neighbour means
  // the highest value of at least DD, the later examined among equals (so the
  // starting cell wins a tie whenever it takes part in one); avoiding the
  // worst means the lowest value below DD, the earlier examined among equals.
  // Each is kept as one number, the value times 16 plus the place in the
  // examination, and taken by max and min: the choices follow the neighbours'
  // values, which no branch predictor could guess.
  constexpr int kNoBest = std::numeric_limits<int>::min(), kNoWorst = std::numeric_limits<int>::max();
  int best_key = kNoBest, worst_key = kNoWorst;
  const int start = i - 1;
  auto examined = [&](int t) { return start + t < n ? start + t : start + t - n; };
  for (int t = 0; t <= n; ++t) {
    const int k = examined(t);
    const int key = expected[k] * 16 + t;
    best_key = std::max(best_key, select_if(occupied[k] & (expected[k] >= p.DD), key, kNoBest));
    worst_key = std::min(worst_key, select_if(occupied[k] & (expected[k] < p.DD), key, kNoWorst));
  }
  const bool has_best = p.t_best && best_key != kNoBest;
  const bool has_worst = p.av_worst && worst_key != kNoWorst;
  const int best = examined(best_key & 15), worst = examined(worst_key & 15);

  found = has_best || has_worst;
  if (has_best) return {false, cells[best].x, cells[best].y};
  if (has_worst) {
    const Cell w = cells[worst];
    Target t{false, x0, y0};
    if (!step_away(x0, w.x, p.w_width, p.flat, t.x) || !step_away(y0, w.y, p.w_height, p.flat, t.y))
      return {true, 0, 0};
    return t;
  }
  return {false, x0, y0};
}

}  // namespace

Target random_target(Simulation& sim, int x0, int y0) {
  const TSimParams& p = sim.params;
  int d;
  do d = sim.rng.random_int(10);
  while (d < 1 || d > 8);
  int x = x0 + kStepX[d];
  int y = y0 + kStepY[d];
  if (p.flat) {
    if (x < 1 || x > p.w_width || y < 1 || y > p.w_height) return {true, 0, 0};
  } else {
    if (x < 1) x = p.w_width;
    else if (x > p.w_width) x = 1;
    if (y < 1) y = p.w_height;
    else if (y > p.w_height) y = 1;
  }
  return {false, x, y};
}

Target choose_target(Simulation& sim, int slot) {
  const int x0 = sim.agents[slot].x;
  const int y0 = sim.agents[slot].y;
  if (moves_intentionally(sim.params)) {
    bool found = false;
    const Target t = intentional_target(sim, slot, x0, y0, found);
    if (found) return t;
  }
  return random_target(sim, x0, y0);
}

}  // namespace kivra
