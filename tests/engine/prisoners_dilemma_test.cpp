#include "engine/prisoners_dilemma.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/cycle_driver.h"
#include "engine/memory.h"
#include "small_world.h"

namespace kivra {
namespace {

using testing::Traits;

// The state after which the generator's next state is `next`: the generator
// is a bijection, so it can be run backwards.
uint32_t state_before(uint32_t next) {
  uint32_t inverse = 134775813u;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
  return (next - 1u) * inverse;
}

// Positions the generator so that the (k + 1)-th next random_real returns
// exactly `raw` / 2^32.
void next_real_at(Simulation& sim, int k, uint32_t raw) {
  uint32_t s = raw;
  for (int i = 0; i <= k; ++i) s = state_before(s);
  sim.rng.state = s;
}

uint32_t raw_of(double value) { return static_cast<uint32_t>(value * 4294967296.0); }

// Lays down remembered games of the owner with the partner, most recent first.
void remember_games(testing::SmallWorld& w, int owner, int partner, std::vector<int> recent_first) {
  for (auto it = recent_first.rbegin(); it != recent_first.rend(); ++it) remember(w.sim(), owner, partner, *it);
}

TEST(DefectProbability, FollowsTheRememberedGamesOfThisPartner) {
  // Default payoffs: DC 5, CC 3, DD 0, CD -3, ref_pay -7.
  struct Case {
    const char* what;
    std::vector<int> games;  // most recent first
    int remb;
    float expected;
  } cases[] = {
      {"the worked example: CD, CC, CC", {-3, 3, 3}, 3, 0.5f},
      {"never met", {}, 10, 0.5f},
      {"remembrance 0 ignores every game", {-3, -3, -3}, 0, 0.5f},
      {"only the remb most recent games count", {-3, -3, 3, 3}, 2, 0.7f},
      {"empty places count for nothing", {-3}, 10, 0.7f},
      {"ref_pay counts like DD", {-7, 3}, 10, 0.55f},
      {"exploiting the partner makes bolder, gratitude tempers", {5, 5}, 10, 0.8f},
      {"a payoff no rule knows counts for nothing", {1, -3}, 10, 0.7f},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w;
    const int a = w.place(1, 1), b = w.place(2, 2);
    remember_games(w, a, b, c.games);
    EXPECT_FLOAT_EQ(defect_probability(w.sim(), a, b, 0.5, 0.4, 0.2, c.remb), c.expected) << c.what;
  }
}

TEST(DefectProbability, APayoffEqualToBothDDAndRefPayCountsOnce) {
  testing::SmallWorld w;
  w.sim().params.ref_pay = w.sim().params.DD;
  const int a = w.place(1, 1), b = w.place(2, 2);
  remember_games(w, a, b, {0, 3});
  // One DD and one CC out of two games: 0.5 + (0.5 * 0.4 - 0.5 * 0.2) / 2.
  EXPECT_FLOAT_EQ(defect_probability(w.sim(), a, b, 0.5, 0.4, 0.2, 10), 0.55f);
}

TEST(DefectProbability, EmptyPlacesCountForNothingWhateverRefPay) {
  // ref_pay may be set to the value that marks an empty place; the places
  // after a partner's few games must still count for nothing. A payoff equal
  // to ref_pay that was really received still counts like DD.
  struct Case {
    const char* what;
    int ref_pay;
    std::vector<int> games;  // most recent first
    int remb;
    float expected;
  } cases[] = {
      // One CC: 0.5 - 0.5 * 0.2; nine empty places taken for DD would give 0.67.
      {"ref_pay is the empty mark, one game", kNoPayoff, {3}, 10, 0.4f},
      {"ref_pay is the empty mark, remembrance beyond the games", kNoPayoff, {3}, 2, 0.4f},
      // DC, CC: b' = 0.75, 0.75 - 0.75 * 0.2 * 2 / 2.
      {"ref_pay is the empty mark, two games", kNoPayoff, {5, 3}, 10, 0.6f},
      {"the usual ref_pay, one game", -7, {3}, 10, 0.4f},
      // One DD by ref_pay and one CC: 0.5 + (0.5 * 0.4 - 0.5 * 0.2) / 2.
      {"a received payoff equal to ref_pay counts like DD", 1, {1, 3}, 10, 0.55f},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w;
    w.sim().params.ref_pay = static_cast<int8_t>(c.ref_pay);
    const int a = w.place(1, 1), b = w.place(2, 2);
    remember_games(w, a, b, c.games);
    EXPECT_FLOAT_EQ(defect_probability(w.sim(), a, b, 0.5, 0.4, 0.2, c.remb), c.expected) << c.what;
  }
}

TEST(DefectProbability, OnlyTheMemoryOfThisPartnerCounts) {
  testing::SmallWorld w;
  const int a = w.place(1, 1), b = w.place(2, 2), other = w.place(3, 3);
  remember_games(w, a, other, {-3, -3});
  EXPECT_FLOAT_EQ(defect_probability(w.sim(), a, b, 0.3, 1.0, 0.0, 10), 0.3f);
}

// What the two sides did in an encounter, read from their payoffs.
struct Moves {
  bool a_defected, b_defected;
};

Moves play(testing::SmallWorld& w, int a, int b) {
  const float wa = w.agent(a).wealth, wb = w.agent(b).wealth;
  pd_encounter(w.sim(), a, b);
  const int pay_a = static_cast<int>(w.agent(a).wealth - wa);
  const int pay_b = static_cast<int>(w.agent(b).wealth - wb);
  const TSimParams& p = w.sim().params;
  return {pay_a == p.DC || pay_a == p.DD, pay_b == p.DC || pay_b == p.DD};
}

TEST(PdEncounter, EachSideDefectsWhenItsProbabilityExceedsItsDrawAsSinglePrecision) {
  // a's draw comes first, b's second; each decides by its own draw.
  struct Case {
    const char* what;
    int bold_a;
    uint32_t raw;  // the draw * 2^32
    bool a_defects;
  } cases[] = {
      {"boldness 3, draw below 0.3", 3, raw_of(0.2999), true},
      {"boldness 3, draw above 0.3", 3, raw_of(0.3001), false},
      // 1288490188 / 2^32 lies just below 0.3 as a double but rounds to 0.3f.
      {"boldness 3, draw equal in single precision", 3, 1288490188u, false},
      {"boldness 0 never defects", 0, 0u, false},
      {"boldness 10, the largest draw below 1.0f", 10, 0xFFFFFF7Fu, true},
  };
  for (const Case& c : cases) {
    for (int side = 0; side < 2; ++side) {
      testing::SmallWorld w;
      const int a = w.place(2, 2, {.bold = side == 0 ? c.bold_a : 0});
      const int b = w.place(3, 3, {.bold = side == 1 ? c.bold_a : 0});
      next_real_at(w.sim(), side, c.raw);
      const Moves m = play(w, a, b);
      EXPECT_EQ(side == 0 ? m.a_defected : m.b_defected, c.a_defects) << c.what << (side ? " (partner)" : " (acting)");
    }
  }
}

TEST(PdEncounter, PaysBothSidesAndCountsTheGame) {
  struct Case {
    int bold_a, bold_b;
    float pay_a, pay_b;
    int pd_cc, pd_dd;
  } cases[] = {
      {10, 10, 0, 0, 0, 1},
      {0, 10, -3, 5, 0, 0},
      {10, 0, 5, -3, 0, 0},
      {0, 0, 3, 3, 1, 0},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w;
    w.sim().rng.state = 99;
    w.sim().cycle = 7;
    const int a = w.place(2, 2, {.bold = c.bold_a}), b = w.place(2, 3, {.bold = c.bold_b});
    w.agent(a).wealth = 10.5f;
    w.agent(b).wealth = -2.0f;
    pd_encounter(w.sim(), a, b);
    const std::string at = "bold " + std::to_string(c.bold_a) + " vs " + std::to_string(c.bold_b);
    EXPECT_EQ(w.agent(a).wealth, 10.5f + c.pay_a) << at;
    EXPECT_EQ(w.agent(b).wealth, -2.0f + c.pay_b) << at;
    EXPECT_EQ(w.sim().pd_games, 1) << at;
    EXPECT_EQ(w.sim().pd_cc, c.pd_cc) << at;
    EXPECT_EQ(w.sim().pd_dd, c.pd_dd) << at;
    EXPECT_EQ(w.agent(a).n_pd_games, 1) << at;
    EXPECT_EQ(w.agent(b).n_pd_games, 1) << at;
    // Both remember the game with the payoff each received, in this cycle.
    const TMemoryEntry& ma = w.agent(a).memory[0];
    const TMemoryEntry& mb = w.agent(b).memory[0];
    EXPECT_EQ(w.agent(a).partner_ids[0], w.agent(b).id) << at;
    EXPECT_EQ(ma.payoffs[0], c.pay_a) << at;
    EXPECT_EQ(ma.cycles[0], 7) << at;
    EXPECT_EQ(w.agent(b).partner_ids[0], w.agent(a).id) << at;
    EXPECT_EQ(mb.payoffs[0], c.pay_b) << at;
  }
}

TEST(PdEncounter, RemembranceZeroIgnoresMemoryButStillRemembers) {
  testing::SmallWorld w;
  // Fully vengeful against a partner that always exploited it, but it remembers nothing.
  const int a = w.place(2, 2, {.bold = 0, .veng = 10, .remb = 0}), b = w.place(2, 3);
  remember_games(w, a, b, {-3, -3, -3});
  w.sim().rng.state = 5;
  const Moves m = play(w, a, b);
  EXPECT_FALSE(m.a_defected);
  const TMemoryEntry& e = w.agent(a).memory[0];
  EXPECT_EQ(e.payoffs[0], 3);  // mutual cooperation, the newest game
  EXPECT_EQ(e.payoffs[1], -3);
  EXPECT_EQ(e.payoffs[3], -3);
  EXPECT_EQ(e.payoffs[4], kNoPayoff);
}

TEST(PdEncounter, GeneRowsFollowRelatednessJudgedFromTheActingSide) {
  // Parent and child: bold 6 towards strangers, 8 towards relatives. The parent
  // sees its child as a close relative (rows towards relatives, halved: 0.4);
  // the child sees its parent as a stranger (rows towards strangers: 0.6).
  struct Case {
    const char* what;
    bool recognize_rel;
    bool parent_acts;
    double draw;  // a draw between the two probabilities that tells them apart
    bool defects;
  } cases[] = {
      {"parent acting, below 0.4", true, true, 0.39, true},
      {"parent acting, above 0.4", true, true, 0.41, false},
      {"child acting, above 0.4 and below 0.6", true, false, 0.5, true},
      {"child acting, above 0.6", true, false, 0.61, false},
      {"recognition off, parent acting uses the rows towards strangers", false, true, 0.5, true},
  };
  for (const Case& c : cases) {
    for (int side = 0; side < 2; ++side) {  // the acting agent's decision, then the partner's
      testing::SmallWorld w;
      w.sim().params.recognize_rel = c.recognize_rel;
      const int parent = w.place(2, 2), child = w.place(3, 3);
      w.make_child(child, parent, parent);
      for (int s : {parent, child}) {
        w.set_trait(s, bold_str, 6);
        w.set_trait(s, bold_rel, 8);
      }
      const int a = c.parent_acts ? parent : child;
      const int b = c.parent_acts ? child : parent;
      next_real_at(w.sim(), side, raw_of(c.draw));
      const Moves m = play(w, a, b);
      EXPECT_EQ(side == 0 ? m.a_defected : m.b_defected, c.defects) << c.what << (side ? " (partner)" : " (acting)");
    }
  }
}

TEST(PdEncounter, CloseRelativesHalveBoldnessAndVengefulnessButNotGratefulness) {
  struct Case {
    const char* what;
    Traits traits;
    std::vector<int> games;  // what the acting agent remembers of its sibling
    double draw;
    bool defects;
  } cases[] = {
      {"boldness 10 never met, below 0.5", {.bold = 10}, {}, 0.49, true},
      {"boldness 10 never met, above 0.5", {.bold = 10}, {}, 0.51, false},
      {"vengefulness 10 after being exploited, below 0.5", {.veng = 10, .remb = 10}, {-3}, 0.49, true},
      {"vengefulness 10 after being exploited, above 0.5", {.veng = 10, .remb = 10}, {-3}, 0.51, false},
      // 0.5 - 0.5 * 1.0: gratitude cancels the halved boldness.
      {"gratefulness 10 after cooperation", {.bold = 10, .grat = 10, .remb = 10}, {3}, 0.01, false},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w;
    w.sim().params.recognize_rel = true;
    const int parent = w.place(1, 1);
    const int a = w.place(2, 2, c.traits), b = w.place(3, 3, c.traits);
    w.make_child(a, parent, parent);
    w.make_child(b, parent, parent);  // siblings
    remember_games(w, a, b, c.games);
    next_real_at(w.sim(), 0, raw_of(c.draw));
    EXPECT_EQ(play(w, a, b).a_defected, c.defects) << c.what;
  }
}

// Notes each encounter reported, with what each side did and how both stood
// once it was reported.
class EncounterLog final : public Frontend {
 public:
  void encounter(const Simulation& sim, int a, bool a_defected, int b, bool b_defected) override {
    seen.push_back({a, a_defected, b, b_defected, sim.agents[a].wealth, sim.agents[b].wealth,
                    sim.agents[a].partner_ids[0], sim.pd_games});
  }
  struct Seen {
    int a;
    bool a_defected;
    int b;
    bool b_defected;
    float a_wealth, b_wealth;
    int32_t a_remembers;
    int pd_games;
  };
  std::vector<Seen> seen;
};

TEST(PdEncounter, IsReportedOnceWithWhatEachDidAfterBothArePaidAndRemember) {
  testing::SmallWorld w;
  EncounterLog log;
  w.sim().frontend = &log;
  const int a = w.place(2, 2, {.bold = 10}), b = w.place(2, 3, {.bold = 0});
  pd_encounter(w.sim(), a, b);
  ASSERT_EQ(log.seen.size(), 1u);
  const EncounterLog::Seen& e = log.seen[0];
  EXPECT_EQ(e.a, a);
  EXPECT_TRUE(e.a_defected);
  EXPECT_EQ(e.b, b);
  EXPECT_FALSE(e.b_defected);
  EXPECT_EQ(e.a_wealth, 5.0f) << "DC";
  EXPECT_EQ(e.b_wealth, -3.0f) << "CD";
  EXPECT_EQ(e.a_remembers, w.agent(b).id);
  EXPECT_EQ(e.pd_games, 1);
}

// What the statistics saw of each cycle of a run, and where the generator ended.
class CycleRecord final : public Frontend {
 public:
  void cycle_ended(const Simulation& sim) override {
    const TCycleStats& s = sim.cycle_stats;
    cycles.emplace_back(s.n_agents, s.CC, s.DD, s.av_wealt, s.g_str);
  }
  std::vector<std::tuple<int, float, float, float, float>> cycles;
  uint32_t last_state = 0;
};

CycleRecord seeded_run_with_ref_pay(int ref_pay) {
  CycleRecord record;
  auto sim = make_simulation();
  TSimParams& p = sim->params;
  p.n_cycles = 150;
  p.choose_seed = true;
  p.seed = 2024;
  p.ref_pay = static_cast<int8_t>(ref_pay);
  p.show_world = false;
  p.play_sound = false;
  sim->frontend = &record;
  EXPECT_EQ(run_simulation(*sim).end, RunEnd::completed);
  record.last_state = sim->rng.state;
  return record;
}

TEST(PdEncounter, ARunWithRefPayAtTheEmptyMarkIsTheRunWithARefPayNoGamePays) {
  // The default payoffs are 5, 3, 0 and -3: neither -7 nor -31 is ever received.
  const CycleRecord usual = seeded_run_with_ref_pay(-7);
  const CycleRecord at_mark = seeded_run_with_ref_pay(kNoPayoff);
  ASSERT_EQ(usual.cycles.size(), 150u);
  EXPECT_EQ(at_mark.cycles, usual.cycles);
  EXPECT_EQ(at_mark.last_state, usual.last_state);
}

}  // namespace
}  // namespace kivra
