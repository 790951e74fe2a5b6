#include "engine/prisoners_dilemma.h"

#include <bit>
#include <limits>

#include "engine/agent_table.h"
#include "engine/kinship.h"
#include "engine/memory.h"

namespace kivra {

namespace {

// The traits one side brings to an encounter.
struct PdTraits {
  double bold, veng, grat;
  int remb;
};

// Strangers use the rows towards strangers, any relative the rows towards
// relatives; close relatives are half as bold and half as vengeful.
PdTraits pd_traits(const TAgent& agent, Relatedness k) {
  const bool kin = k != strangers;
  const int bold = trait_count(agent, kin ? bold_rel : bold_str);
  const int veng = trait_count(agent, kin ? veng_rel : veng_str);
  const int grat = trait_count(agent, kin ? grat_rel : grat_str);
  const int remb = trait_count(agent, kin ? remb_rel : remb_str);
  if (k == close_relatives) return {bold / 2.0 / 10.0, veng / 2.0 / 10.0, grat / 10.0, remb};
  return {bold / 10.0, veng / 10.0, grat / 10.0, remb};
}

// The probability and the draw meet as single-precision values.
bool defects(Simulation& sim, float p) { return p > static_cast<float>(sim.rng.random_real()); }

// Each side's games with the other fill a cache line of its memory that the
// turn has not touched, and each side's choice first waits for that line.
// Asking for both lines before either is read lets the two waits overlap
// instead of following one another; it changes nothing but the timing. A
// side that never met the other asks for its first entry, which costs as
// little as a branch guessed wrong half the time would.
void fetch_memories_of_each_other(const Simulation& sim, int a, int b) {
  const TAgent& ta = sim.agents[a];
  const TAgent& tb = sim.agents[b];
  auto entry = [](const TAgent& owner, int32_t partner_id) {
    const int k = std::countr_zero(memory_matches(owner, partner_id) | (1u << kMemoryEntries));
    return &owner.memory[k < kMemoryEntries ? k : 0];
  };
  __builtin_prefetch(entry(ta, tb.id));
  __builtin_prefetch(entry(tb, ta.id));
}

}  // namespace

float defect_probability(const Simulation& sim, int owner, int partner, double bold, double veng,
                         double grat, int remb) {
  const TSimParams& p = sim.params;
  const TAgent& me = sim.agents[owner];
  const int k = find_memory(me, sim.agents[partner].id);
  int n_dc = 0, n_dd = 0, n_cc = 0, n_cd = 0, total = 0;
  if (k >= 0) {
    // An empty place matches none of the payoffs. The four of the game lie
    // above its mark (the options refuse lower ones), but ref_pay may be set
    // to the mark itself: it is then compared as a value that no place holds.
    const int ref_pay = p.ref_pay == kNoPayoff ? std::numeric_limits<int>::min() : p.ref_pay;
    // Counted without branches: the remembered payoffs follow no pattern, and
    // every place is looked at, those beyond the remb most recent counting
    // for nothing, so that the loop's length does not change with remb either.
    for (int i = 0; i < kMemoryDepth; ++i) {
      const int v = me.memory[k].payoffs[i];
      const int counted = i < remb;
      const int dc = counted & (v == p.DC), dd = counted & ((v == p.DD) | (v == ref_pay)), cc = counted & (v == p.CC),
                cd = counted & (v == p.CD);
      n_dc += dc;
      n_dd += dd;
      n_cc += cc;
      n_cd += cd;
      total += dc + dd + cc + cd;
    }
  }
  if (total == 0) return static_cast<float>(bold);
  const float b1 = static_cast<float>(bold + (1 - bold) * n_dc / total);
  return static_cast<float>(b1 + ((1 - double(b1)) * veng * (n_cd + n_dd) - double(b1) * grat * (n_dc + n_cc)) / total);
}

void pd_encounter(Simulation& sim, int a, int b) {
  const TSimParams& p = sim.params;
  fetch_memories_of_each_other(sim, a, b);
  const Relatedness k = p.recognize_rel ? relatedness(sim, a, b) : strangers;
  const PdTraits ta = pd_traits(sim.agents[a], k);
  const PdTraits tb = pd_traits(sim.agents[b], k);
  const float pa = defect_probability(sim, a, b, ta.bold, ta.veng, ta.grat, ta.remb);
  const float pb = defect_probability(sim, b, a, tb.bold, tb.veng, tb.grat, tb.remb);
  const bool a_defects = defects(sim, pa);
  const bool b_defects = defects(sim, pb);

  // What a side receives, by what it did and what the other did; looked up
  // rather than branched on, as the coins follow no pattern.
  const int payoff[2][2] = {{p.CC, p.CD}, {p.DC, p.DD}};  // [defects][the other defects]
  const int pay_a = payoff[a_defects][b_defects];
  const int pay_b = payoff[b_defects][a_defects];
  sim.pd_dd = static_cast<int16_t>(sim.pd_dd + (a_defects & b_defects));
  sim.pd_cc = static_cast<int16_t>(sim.pd_cc + (!a_defects & !b_defects));
  ++sim.pd_games;

  add_to_wealth(sim.agents[a], pay_a);
  add_to_wealth(sim.agents[b], pay_b);
  remember(sim, a, b, pay_a);
  remember(sim, b, a, pay_b);
  ++sim.agents[a].n_pd_games;
  ++sim.agents[b].n_pd_games;

  sim.frontend->encounter(sim, a, a_defects, b, b_defects);
}

}  // namespace kivra
