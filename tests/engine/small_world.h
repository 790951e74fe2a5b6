#pragma once
// A small world to place agents in by hand: most faults show on a 5 x 5 world
// with a few agents.

#include <cstdint>
#include <memory>

#include "engine/agent_table.h"
#include "engine/simulation.h"

namespace kivra::testing {

struct Traits {
  int bold = 0, veng = 0, grat = 0, remb = 0;
};

class SmallWorld {
 public:
  explicit SmallWorld(int width = 5, int height = 5, bool flat = false) : sim_(make_simulation()) {
    sim_->params.w_width = static_cast<int8_t>(width);
    sim_->params.w_height = static_cast<int8_t>(height);
    sim_->params.flat = flat;
    sim_->cell_count = static_cast<int16_t>(width * height);
    sim_->run.n_agents = 0;
  }

  Simulation& sim() { return *sim_; }
  TAgent& agent(int slot) { return sim_->agents[slot]; }

  // Places a founder-like agent on (x, y) with both rows of each trait at the
  // given value; returns its slot.
  int place(int x, int y, Traits t = {}) {
    Simulation& s = *sim_;
    const int slot = find_free_slot(s);
    clear_agent(s, slot);
    TAgent& a = s.agents[slot];
    a.id = next_id(s);
    set_surrogate_ancestors(a);
    a.x = static_cast<int16_t>(x);
    a.y = static_cast<int16_t>(y);
    a.age = 1;
    a.repro_age = 1000;
    a.death_age = 2000;
    set_trait(slot, bold_rel, t.bold);
    set_trait(slot, bold_str, t.bold);
    set_trait(slot, veng_rel, t.veng);
    set_trait(slot, veng_str, t.veng);
    set_trait(slot, grat_rel, t.grat);
    set_trait(slot, grat_str, t.grat);
    set_trait(slot, remb_rel, t.remb);
    set_trait(slot, remb_str, t.remb);
    s.world[x][y] = slot;
    s.run.n_agents++;
    return slot;
  }

  // Sets one gene row to the value v: loci 1..v are 1.
  void set_trait(int slot, GeneRow row, int v) {
    for (int i = 0; i < kLoci; ++i) sim_->agents[slot].genes.rows[row][i] = i < v ? 1 : 0;
    compute_colors(*sim_, slot);
  }

  // Makes `child` the offspring of the two parents, as a birth would.
  void make_child(int child, int first_parent, int second_parent) {
    TAgent& c = sim_->agents[child];
    const TAgent& a = sim_->agents[first_parent];
    const TAgent& b = sim_->agents[second_parent];
    c.p1 = a.id;
    c.p2 = b.id;
    c.gp1 = a.p1;
    c.gp2 = b.p1;
    c.gp3 = a.p2;
    c.gp4 = b.p2;
  }

 private:
  std::unique_ptr<Simulation> sim_;
};

// A state from which the next random_int(n) returns v.
inline uint32_t state_drawing(int n, int v) {
  RandomSource probe;
  for (uint32_t s = 0;; ++s) {
    probe.state = s;
    if (probe.random_int(n) == v) return s;
  }
}

}  // namespace kivra::testing
