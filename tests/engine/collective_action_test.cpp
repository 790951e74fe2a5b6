#include "engine/collective_action.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "engine/kinship.h"
#include "engine/neighbourhood.h"
#include "small_world.h"

namespace kivra {
namespace {

// Default amounts: cost_coop 4, socty_gain 6, punishment 4, enf_c 3.
constexpr float kPunishment = 4.0f, kEnforcement = 3.0f;

// The state after which the generator's next state is `next`.
uint32_t state_before(uint32_t next) {
  uint32_t inverse = 134775813u;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
  return (next - 1u) * inverse;
}

// A state whose next `count` draws of random_int(1000) all lie below 975, so
// that every onlooker with vengefulness 10 punishes (the decision to defect
// takes one of these draws too; boldness 10 defects whatever it is).
uint32_t state_where_all_punish(int count) {
  for (uint32_t s = 1;; ++s) {
    RandomSource probe;
    probe.state = s;
    bool all = true;
    for (int i = 0; i < count && all; ++i) all = probe.random_int(1000) < 975;
    if (all) return s;
  }
}

enum class Kin { strangers, siblings, cousins, onlooker_is_child, onlooker_is_parent };

// The agent t to be punished and the onlooker o, related as asked.
struct Pair {
  int t, o;
};

Pair make_pair_of(testing::SmallWorld& w, Kin kin) {
  const int p = w.place(1, 1), q = w.place(1, 2), r = w.place(1, 3);
  const int t = w.place(3, 3), o = w.place(3, 4);
  switch (kin) {
    case Kin::strangers: break;
    case Kin::siblings:
      w.make_child(t, p, q);
      w.make_child(o, p, q);
      break;
    case Kin::cousins:  // the same second parent only: a more distant relative
      w.make_child(t, p, q);
      w.make_child(o, r, q);
      break;
    case Kin::onlooker_is_child: w.make_child(o, t, t); break;
    case Kin::onlooker_is_parent: w.make_child(t, o, o); break;
  }
  return {t, o};
}

TEST(PunishmentTest, ChanceOverAllThousandDrawsFollowsScoreAndKinship) {
  struct Case {
    const char* what;
    bool recognize_rel;
    Kin kin;
    int veng_str, veng_rel;
    int punished_of_1000;
  } cases[] = {
      {"vengefulness 10 towards strangers", false, Kin::strangers, 10, 0, 975},
      {"vengefulness 5", false, Kin::strangers, 5, 10, 475},
      {"vengefulness 1", false, Kin::strangers, 1, 10, 75},
      {"vengefulness 0 never punishes", false, Kin::strangers, 0, 10, 0},
      {"recognition off: a sibling is judged as a stranger", false, Kin::siblings, 10, 0, 975},
      {"recognition on, strangers", true, Kin::strangers, 10, 0, 975},
      {"a close relative counts vengefulness once", true, Kin::siblings, 0, 10, 475},
      {"a close relative, odd score", true, Kin::siblings, 0, 3, 126},
      {"a more distant relative counts it twice", true, Kin::cousins, 0, 10, 975},
      {"a more distant relative, score 6", true, Kin::cousins, 0, 3, 275},
      {"the punished agent's child is a close relative", true, Kin::onlooker_is_child, 0, 10, 475},
      {"the punished agent's parent is judged a stranger", true, Kin::onlooker_is_parent, 10, 0, 975},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w;
    w.sim().params.recognize_rel = c.recognize_rel;
    const Pair pair = make_pair_of(w, c.kin);
    w.set_trait(pair.o, veng_str, c.veng_str);
    w.set_trait(pair.o, veng_rel, c.veng_rel);
    int punished = 0;
    for (int r = 0; r < 1000; ++r) {
      w.sim().rng.state = testing::state_drawing(1000, r);
      const uint64_t before = w.sim().rng.draw_count;
      if (punishes(w.sim(), pair.t, pair.o)) ++punished;
      ASSERT_EQ(w.sim().rng.draw_count - before, 1u) << c.what;
    }
    EXPECT_EQ(punished, c.punished_of_1000) << c.what;
  }
}

TEST(CollectiveAction, DefectsWhenBoldnessOverTenExceedsTheDrawInDoublePrecision) {
  struct Case {
    const char* what;
    int bold_str, bold_rel;
    uint32_t raw;  // the draw * 2^32
    bool defects;
  } cases[] = {
      // 1288490188 / 2^32 lies just below 0.3; as floats the two would be equal.
      {"boldness 3, draw just below 0.3", 3, 3, 1288490188u, true},
      {"boldness 3, draw just above 0.3", 3, 3, 1288490189u, false},
      {"boldness 0 always cooperates", 0, 10, 0u, false},
      {"boldness 10 always defects", 10, 0, 0xFFFFFFFFu, true},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w;
    w.sim().params.norms = false;
    const int a = w.place(3, 3);
    w.set_trait(a, bold_str, c.bold_str);
    w.set_trait(a, bold_rel, c.bold_rel);
    w.sim().society_wealth = 10;
    w.sim().rng.state = state_before(c.raw);
    play_collective_action(w.sim(), a);
    EXPECT_EQ(w.sim().ca_games, 1) << c.what;
    EXPECT_EQ(w.sim().ca_coop, c.defects ? 0 : 1) << c.what;
    EXPECT_EQ(w.sim().society_wealth, c.defects ? 10 : 16) << c.what;
    EXPECT_EQ(w.agent(a).wealth, c.defects ? 0.0f : -4.0f) << c.what;
  }
}

TEST(Norms, ADefectorInAFlatCornerIsSeenByItsThreeNeighboursWhoAllPunish) {
  testing::SmallWorld w(5, 5, true);
  w.sim().params.v_vr = 1;
  const int d = w.place(1, 1, {.bold = 10});
  const int o1 = w.place(2, 1, {.veng = 10}), o2 = w.place(1, 2, {.veng = 10}), o3 = w.place(2, 2, {.veng = 10});
  const int far = w.place(3, 3, {.veng = 10});
  w.sim().rng.state = state_where_all_punish(4);
  play_collective_action(w.sim(), d);
  EXPECT_EQ(w.agent(d).wealth, -3 * kPunishment);
  for (int o : {o1, o2, o3}) EXPECT_EQ(w.agent(o).wealth, -kEnforcement) << "slot " << o;
  EXPECT_EQ(w.agent(far).wealth, 0.0f);
  EXPECT_EQ(w.sim().rng.draw_count, 4u);  // the decision and three tests; no metanorms
}

TEST(Norms, AnOnlookerThatDoesNotPunishFacesItsOwnOnlookersOncePerDefection) {
  // The defector D at (3,3) is seen by O at (3,4) only; O never punishes and is
  // seen by D (never punishes either) and by M at (3,5), who always does.
  struct Case {
    bool norms, metanorms;
    float o_wealth, m_wealth;
    uint64_t draws_per_defection;
  } cases[] = {
      {true, true, -kPunishment, -kEnforcement, 4},
      {true, false, 0.0f, 0.0f, 2},
      {false, true, 0.0f, 0.0f, 1},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w(5, 5, true);
    w.sim().params.v_vr = 1;
    w.sim().params.norms = c.norms;
    w.sim().params.metanorms = c.metanorms;
    const int d = w.place(3, 3, {.bold = 10}), o = w.place(3, 4), m = w.place(3, 5, {.veng = 10});
    for (int defection = 1; defection <= 2; ++defection) {
      w.sim().rng.state = state_where_all_punish(4);
      const uint64_t before = w.sim().rng.draw_count;
      play_collective_action(w.sim(), d);
      const std::string at = "norms " + std::to_string(c.norms) + ", metanorms " + std::to_string(c.metanorms) +
                             ", defection " + std::to_string(defection);
      EXPECT_EQ(w.sim().rng.draw_count - before, c.draws_per_defection) << at;
      EXPECT_EQ(w.agent(o).wealth, defection * c.o_wealth) << at;
      EXPECT_EQ(w.agent(m).wealth, defection * c.m_wealth) << at;
      EXPECT_EQ(w.agent(d).wealth, 0.0f) << at;
    }
  }
}

TEST(Norms, OnlookersAfterANonPunisherStillSeeTheDefection) {
  // (4,4) is listed first around (3,3) and (2,2) last; the metanorms step of
  // (4,4) lists its own onlookers in between.
  testing::SmallWorld w(5, 5, true);
  w.sim().params.v_vr = 1;
  const int d = w.place(3, 3, {.bold = 10});
  const int lenient = w.place(4, 4), strict = w.place(2, 2, {.veng = 10});
  w.sim().rng.state = state_where_all_punish(4);
  play_collective_action(w.sim(), d);
  EXPECT_EQ(w.agent(d).wealth, -kPunishment);
  EXPECT_EQ(w.agent(strict).wealth, -kEnforcement);
  EXPECT_EQ(w.agent(lenient).wealth, 0.0f);
  // The decision, the two onlookers' tests and the defector's test of the lenient one.
  EXPECT_EQ(w.sim().rng.draw_count, 4u);
}

TEST(Norms, WithoutRangeOfVisionNobodySeesADefection) {
  testing::SmallWorld w;
  w.sim().params.v_vr = 0;
  const int d = w.place(3, 3, {.bold = 10});
  const int o = w.place(3, 4, {.veng = 10});
  play_collective_action(w.sim(), d);
  EXPECT_EQ(w.agent(d).wealth, 0.0f);
  EXPECT_EQ(w.agent(o).wealth, 0.0f);
  EXPECT_EQ(w.sim().rng.draw_count, 1u);
}

TEST(Norms, OnASmallTorusEveryListedOccurrenceIsAnOnlooker) {
  struct Case {
    const char* what;
    int v_vr;
    bool alone;
    int occurrences;  // of the punishing cell in the defector's list
  } cases[] = {
      {"a neighbour two cells away on a 4 x 4 torus is listed four times", 2, false, 4},
      {"with range 4 the defector's own cell is listed eight times", 4, true, 8},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w(4, 4);
    w.sim().params.v_vr = static_cast<int8_t>(c.v_vr);
    w.sim().params.metanorms = false;
    const int d = w.place(1, 1, {.bold = 10, .veng = c.alone ? 10 : 0});
    const int o = c.alone ? d : w.place(3, 3, {.veng = 10});
    w.sim().rng.state = state_where_all_punish(1 + c.occurrences);
    play_collective_action(w.sim(), d);
    EXPECT_EQ(w.sim().rng.draw_count, 1u + c.occurrences) << c.what;
    if (c.alone) {
      EXPECT_EQ(w.agent(d).wealth, -c.occurrences * (kPunishment + kEnforcement)) << c.what;
    } else {
      EXPECT_EQ(w.agent(d).wealth, -c.occurrences * kPunishment) << c.what;
      EXPECT_EQ(w.agent(o).wealth, -c.occurrences * kEnforcement) << c.what;
    }
  }
}

// The norms and metanorms as written: every onlooker in the order of
// neighbourhood(), one random_int(1000) each, its rounded fiftieth against the
// score, each punishment paid at once in double and rounded to float. The
// reference for the engine's, which decides by bounds on the generator's
// state, pays in float sums, settles a non-punisher's punishments in one pass
// and finds the onlookers of a cell inside the world by bits.
class NormsAsWritten {
 public:
  explicit NormsAsWritten(Simulation& sim) : sim_(sim), p_(sim.params) {}

  void apply_norms(int defector) {
    for (int o : onlookers_of(defector)) {
      if (punishes(defector, o))
        pay(defector, o);
      else if (p_.metanorms)
        apply_metanorms(o);
    }
  }

 private:
  std::vector<int> onlookers_of(int actor) {
    neighbourhood(sim_, sim_.agents[actor].x, sim_.agents[actor].y, p_.v_vr);
    std::vector<int> slots;
    for (int k = 0; k < sim_.n_neighbours; ++k) {
      const int c = sim_.world[sim_.neighbours[k].x][sim_.neighbours[k].y];
      if (c > 1) slots.push_back(c);
    }
    return slots;
  }
  void apply_metanorms(int n) {
    for (int o : onlookers_of(n))
      if (punishes(n, o)) pay(n, o);
  }
  bool punishes(int t, int o) {
    const TAgent& onlooker = sim_.agents[o];
    int score = 2 * trait_count(onlooker, veng_str);
    if (p_.recognize_rel) {
      const Relatedness k = relatedness(sim_, t, o);
      if (k == distant_relatives) score = 2 * trait_count(onlooker, veng_rel);
      if (k == close_relatives) score = trait_count(onlooker, veng_rel);
    }
    return std::rint(sim_.rng.random_int(1000) / 50.0) < score;
  }
  void pay(int t, int o) {
    sim_.agents[t].wealth = static_cast<float>(double(sim_.agents[t].wealth) - p_.punishment);
    sim_.agents[o].wealth = static_cast<float>(double(sim_.agents[o].wealth) - p_.enf_c);
  }

  Simulation& sim_;
  const TSimParams& p_;
};

TEST(Norms, PunishAsTheRulesReadInEveryRangeOfVisionOnEveryKindOfWorld) {
  struct World {
    int w, h;
    bool flat, recognize_rel;
  } worlds[] = {{12, 11, false, false}, {12, 11, true, false}, {12, 11, false, true}, {6, 5, false, false},
                {4, 7, true, true},
                // Wide enough that defectors away from the edges have onlookers whose own onlookers
                // are all inside the world too.
                {17, 16, false, false}, {17, 16, true, true}};
  for (const World& kind : worlds)
    for (int v_vr = 0; v_vr <= 4; ++v_vr)
      for (int trial = 0; trial < 12; ++trial) {
        // The same crowd twice, one for each way of playing the norms.
        auto crowd = [&](testing::SmallWorld& w, std::vector<int>& slots) {
          RandomSource dice;
          dice.state = static_cast<uint32_t>(1000 * v_vr + trial);
          Simulation& sim = w.sim();
          sim.params.v_vr = static_cast<int8_t>(v_vr);
          sim.params.recognize_rel = kind.recognize_rel;
          sim.params.enf_c = 3;
          sim.params.punishment = 5;
          for (int x = 1; x <= kind.w; ++x)
            for (int y = 1; y <= kind.h; ++y) {
              if (dice.random_int(5) < 2) continue;
              const int s = w.place(x, y, {.veng = dice.random_int(11)});
              w.set_trait(s, veng_rel, dice.random_int(11));
              sim.agents[s].wealth = static_cast<float>(dice.random_int(20000) - 10000) / 7.0f;
              slots.push_back(s);
            }
          for (std::size_t i = 2; i < slots.size(); i += 3)  // some families, for the kinship of the scores
            w.make_child(slots[i], slots[i - 1], slots[i - 2 + dice.random_int(2)]);
          sim.rng.state = dice.random_int(1 << 30);
        };
        testing::SmallWorld as_written(kind.w, kind.h, kind.flat), engine(kind.w, kind.h, kind.flat);
        std::vector<int> slots, same_slots;
        crowd(as_written, slots);
        crowd(engine, same_slots);
        if (slots.empty()) continue;
        // Defectors from the first cells to the last, at the edges and away from them.
        const int defector = slots[trial * slots.size() / 12];
        NormsAsWritten(as_written.sim()).apply_norms(defector);
        apply_norms(engine.sim(), defector);
        const std::string at = std::to_string(kind.w) + " x " + std::to_string(kind.h) + (kind.flat ? " flat" : " torus") +
                               (kind.recognize_rel ? ", kin" : "") + ", vision " + std::to_string(v_vr) + ", trial " +
                               std::to_string(trial);
        ASSERT_EQ(engine.sim().rng.state, as_written.sim().rng.state) << at;
        for (int s : slots)
          ASSERT_EQ(std::bit_cast<uint32_t>(engine.agent(s).wealth), std::bit_cast<uint32_t>(as_written.agent(s).wealth))
              << at << ", slot " << s;
      }
}

TEST(ShareSocietyWealth, EachAgentGetsItsShareWithinNinetyFiveToAHundredAndFivePercent) {
  // A pool of 100 among four agents: 25 each, times 0.95 + r / 10000.
  struct Case {
    int r;
    float start, expected;
  } cases[] = {
      {0, 0.0f, 23.75f},
      {500, 0.0f, 25.0f},
      {999, 0.0f, 26.2475f},
      {0, -30.0f, -6.25f},  // negative wealth receives its share too
  };
  for (const Case& c : cases) {
    testing::SmallWorld w;
    const int first = w.place(1, 1);
    for (int i = 2; i <= 4; ++i) w.place(i, i);
    w.agent(first).wealth = c.start;
    w.sim().society_wealth = 100;
    w.sim().rng.state = testing::state_drawing(1000, c.r);  // the lowest slot draws first
    share_society_wealth(w.sim());
    EXPECT_FLOAT_EQ(w.agent(first).wealth, c.expected) << "r " << c.r;
    EXPECT_EQ(w.sim().society_wealth, 0);
    for (int s = first + 1; s <= first + 3; ++s) {
      EXPECT_GE(w.agent(s).wealth, 23.75f);
      EXPECT_LT(w.agent(s).wealth, 26.25f);
    }
  }
}

TEST(ShareSocietyWealth, EveryLiveAgentDrawsOnceAlsoInAFullWorldAndFromAnEmptyPool) {
  for (int pool : {0, 160}) {
    testing::SmallWorld w(4, 4);
    for (int i = 0; i < 16; ++i) w.place(1 + i % 4, 1 + i / 4);
    w.sim().society_wealth = pool;
    share_society_wealth(w.sim());
    EXPECT_EQ(w.sim().rng.draw_count, 16u) << "pool " << pool;
    for (int s = kFirstSlot; s <= 17; ++s) {
      if (pool == 0)
        EXPECT_EQ(w.agent(s).wealth, 0.0f) << "slot " << s;
      else
        EXPECT_GE(w.agent(s).wealth, 9.5f) << "slot " << s;
    }
  }
}

}  // namespace
}  // namespace kivra
