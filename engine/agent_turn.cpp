#include "engine/agent_turn.h"

#include <algorithm>

#include "engine/collective_action.h"
#include "engine/memory.h"
#include "engine/movement.h"
#include "engine/prisoners_dilemma.h"

namespace kivra {

namespace {

// Under the trust game two agents play only when each expects at least the
// mutual-defection payoff from the other; strangers always do.
bool trust_each_other(const Simulation& sim, int s, int partner, int tx, int ty) {
  const TAgent& me = sim.agents[s];
  const int partner_expects = expected_payoff(sim, partner, me.x, me.y);
  const int i_expect = expected_payoff(sim, s, tx, ty);
  return (partner_expects >= sim.params.DD) & (i_expect >= sim.params.DD);
}

void move_to(Simulation& sim, int s, int tx, int ty) {
  TAgent& me = sim.agents[s];
  sim.frontend->agent_moving(sim, s, tx, ty);
  // The frontend may let the user's commands through while it shows the move:
  // an obstacle or a new agent put on the target meanwhile keeps the cell,
  // and the agent stays where it is.
  if (sim.world[tx][ty] != 0) {
    sim.frontend->agent_stayed(sim, s, tx, ty);
    return;
  }
  sim.world[tx][ty] = s;
  sim.world[me.x][me.y] = 0;
  me.x = static_cast<int16_t>(tx);
  me.y = static_cast<int16_t>(ty);
}

// The turns visit the agents in a shuffled order, each far from the last in
// memory, and a turn reads the agent's expectations of its partners and the
// agents around it. Asking for the next agents' data while this one plays
// hides most of the wait; it changes nothing but the timing.
void fetch_ahead(const Simulation& sim) {
  const int next = sim.turn;  // 0-based position of the next agent in turn_order
  if (next + 1 < kMaxAgents) __builtin_prefetch(&sim.agents[sim.turn_order[next + 1]]);
  if (next >= kMaxAgents) return;
  const TAgent& a = sim.agents[sim.turn_order[next]];
  __builtin_prefetch(a.partner_ids);
  const TSimParams& p = sim.params;
  // Only an agent away from the edges: its neighbours need no wrapping.
  if (a.x < 2 || a.x >= std::min<int>(p.w_width, kMaxSide) || a.y < 2 || a.y >= std::min<int>(p.w_height, kMaxSide)) return;
  for (int cx = a.x - 1; cx <= a.x + 1; ++cx)
    for (int cy = a.y - 1; cy <= a.y + 1; ++cy) __builtin_prefetch(&sim.agents[sim.world[cx][cy]]);
}

}  // namespace

void agent_turn(Simulation& sim) {
  const TSimParams& p = sim.params;
  const int s = sim.turn_order[sim.turn - 1];
  fetch_ahead(sim);
  const Target t = choose_target(sim, s);
  if (!t.off_board) {
    const int32_t c = sim.world[t.x][t.y];
    if (c > 1 && !p.ca_only) {
      if (!p.trust_game || trust_each_other(sim, s, c, t.x, t.y)) pd_encounter(sim, s, c);
    } else if (c == 0) {
      move_to(sim, s, t.x, t.y);
    }
  }
  if (!p.pd_only) play_collective_action(sim, s);
}

}  // namespace kivra
