#include "engine/ageing_and_death.h"

#include <cmath>

#include "engine/agent_table.h"
#include "engine/kinship.h"

namespace kivra {

void deaths_by_age(Simulation& sim) {
  TSimParams& p = sim.params;
  // Column by column, so that an agent that inherits from one that died
  // earlier in the scan and dies later in it passes the inheritance on.
  // Every cell is looked at alike, so that no branch guesses which ones hold
  // an agent: an empty cell or an obstacle reads slot 0 or 1, which no agent
  // ever takes, and the one test that remains (folded into one number, which
  // the compiler cannot split into two branches) is rarely passed.
  for (int x = 1; x <= p.w_width; ++x) {
    for (int y = 1; y <= p.w_height; ++y) {
      const int s = sim.world[x][y];
      const int lives_on = (sim.agents[s].age ^ sim.agents[s].death_age) | (s < kFirstSlot);
      if (lives_on) continue;
      if (p.recognize_rel) inherit_wealth(sim, s);
      remove_agent(sim, x, y);
      sim.run.n_agents = static_cast<int16_t>(sim.run.n_agents - 1);
    }
  }
  sim.frontend->population_changed(sim);
}

void inherit_wealth(Simulation& sim, int slot) {
  const TSimParams& p = sim.params;
  // Relatives are counted first and paid in a second scan, in slot order, so
  // that any number of them gets its share.
  int n_close = 0, n_distant = 0;
  for_each_live_agent(sim, [&](int k) {
    if (k == slot) return;
    switch (relatedness(sim, slot, k)) {
      case close_relatives: ++n_close; break;
      case distant_relatives: ++n_distant; break;
      case strangers: break;
    }
  });
  // Without living relatives the estate is lost, also for the society.
  if (n_close == 0 && n_distant == 0) return;

  const double wealth = sim.agents[slot].wealth;
  const int w = 2 * n_close + n_distant;
  const float share = static_cast<float>(wealth / w * p.wealth_to_rel / 100.0);
  sim.society_wealth += static_cast<int32_t>(std::rint(p.wealth_to_socty * wealth / 100.0));

  for_each_live_agent(sim, [&](int k) {
    if (k == slot) return;
    const Relatedness r = relatedness(sim, slot, k);
    if (r == strangers) return;
    const double gain = r == close_relatives ? 2.0 * double(share) : double(share);
    sim.agents[k].wealth = static_cast<float>(double(sim.agents[k].wealth) + gain);
  });
}

}  // namespace kivra
