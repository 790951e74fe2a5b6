#include "engine/reproduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "small_world.h"

namespace kivra {
namespace {

// A 10 x 10 world whose statistics make an agent's score its wealth per
// cycle of age in hundredths: av_wealt 0, st_wealt 1.
class ReproWorld {
 public:
  ReproWorld() {
    Simulation& s = w.sim();
    s.cycle_stats.av_wealt = 0.0f;
    s.cycle_stats.st_wealt = 1.0f;
    s.run.mutation_rate = 0.0f;
    s.params.die_after_repro = false;
  }

  // An agent that reaches its reproduction age at the next step (age 1 -> 2)
  // with the given score.
  int candidate(int x, int y, int score) {
    const int s = w.place(x, y);
    w.agent(s).repro_age = 2;
    w.agent(s).wealth = static_cast<float>(score / 50.0);
    return s;
  }

  // Agents too young to reproduce, until the population counts n.
  void fill_to(int n) {
    for (int x = 1; x <= 10 && w.sim().run.n_agents < n; ++x)
      for (int y = 10; y >= 1 && w.sim().run.n_agents < n; --y)
        if (w.sim().world[x][y] == 0) w.place(x, y);
  }

  int children_of(int slot) {
    const int32_t id = w.agent(slot).id;
    int n = 0;
    for_each_live_agent(w.sim(), [&](int s) { n += w.agent(s).p1 == id || w.agent(s).p2 == id; });
    return n;
  }

  testing::SmallWorld w{10, 10};
};

TEST(Reproduction, ASingleParentsOffspringDependOnItsScoreAndThePopulationSize) {
  struct Case {
    int population, initial, score, offspring;
  } cases[] = {
      // at the initial size the thresholds are -50 and +50
      {4, 4, -51, 0}, {4, 4, -50, 1}, {4, 4, 49, 1}, {4, 4, 50, 2},
      // twice the initial size: thresholds -12.5 and +200
      {4, 2, -13, 0}, {4, 2, -12, 1}, {4, 2, 199, 1}, {4, 2, 200, 2},
      // at or below about 70.7 % of the initial size every parent has two
      {4, 6, -500, 2}, {70, 99, -500, 2}, {71, 99, -500, 0},
  };
  for (const Case& c : cases) {
    ReproWorld r;
    r.w.sim().params.sexual = false;
    r.w.sim().params.ini_n_agents = static_cast<int16_t>(c.initial);
    const int parent = r.candidate(5, 5, c.score);
    r.fill_to(c.population);
    reproduce(r.w.sim());
    EXPECT_EQ(r.children_of(parent), c.offspring) << c.population << " of " << c.initial << ", score " << c.score;
    EXPECT_EQ(r.w.sim().run.n_agents, c.population + c.offspring);
    EXPECT_TRUE(r.w.agent(parent).reproduced);
  }
}

TEST(Reproduction, APairsOffspringDependOnItsRoundedMeanScore) {
  struct Case {
    int population, initial, low_score, high_score, offspring;
  } cases[] = {
      {4, 4, -50, -49, 2},  // mean -49.5 rounds to the even -50, not below -50
      {4, 4, -51, -50, 2},  // -50.5 rounds to -50
      {4, 4, -52, -51, 1},  // -51.5 rounds to -52
      {4, 4, 48, 49, 2},    // 48.5 rounds to 48
      {4, 4, 49, 50, 3},    // 49.5 rounds to 50
      {4, 4, 50, 51, 3},    // 50.5 rounds to 50
      {4, 6, -500, -400, 3},
  };
  for (const Case& c : cases) {
    ReproWorld r;
    r.w.sim().params.sexual = true;
    r.w.sim().params.ini_n_agents = static_cast<int16_t>(c.initial);
    const int higher = r.candidate(3, 3, c.high_score);  // listed first, sorted second
    const int lower = r.candidate(7, 7, c.low_score);
    r.fill_to(c.population);
    reproduce(r.w.sim());
    EXPECT_EQ(r.children_of(higher), c.offspring) << c.low_score << " and " << c.high_score;
    // The pair's offspring stand around the higher partner, their first parent.
    for_each_live_agent(r.w.sim(), [&](int s) {
      const TAgent& a = r.w.agent(s);
      if (a.p2 != r.w.agent(lower).id) return;
      EXPECT_EQ(a.p1, r.w.agent(higher).id);
      EXPECT_EQ(std::max(std::abs(a.x - 3), std::abs(a.y - 3)), 1);
      EXPECT_EQ(a.age, 1);
    });
    EXPECT_TRUE(r.w.agent(higher).reproduced);
    EXPECT_TRUE(r.w.agent(lower).reproduced);
  }
}

TEST(Reproduction, WithAnOddNumberOfCandidatesTheFittestWaits) {
  ReproWorld r;
  r.w.sim().params.sexual = true;
  r.w.sim().params.ini_n_agents = 5;
  const int scores[] = {10, -10, 30, 0, 20};
  int slots[5];
  for (int i = 0; i < 5; ++i) slots[i] = r.candidate(1 + 2 * i, 5, scores[i]);
  reproduce(r.w.sim());
  EXPECT_FALSE(r.w.agent(slots[2]).reproduced);
  EXPECT_EQ(r.children_of(slots[2]), 0);
  for (int i : {0, 1, 3, 4}) {
    EXPECT_TRUE(r.w.agent(slots[i]).reproduced);
    EXPECT_EQ(r.children_of(slots[i]), 2);
  }
  // Sorted -10, 0, 10, 20: the pairs are (-10, 0) and (10, 20).
  for_each_live_agent(r.w.sim(), [&](int s) {
    const TAgent& a = r.w.agent(s);
    if (a.age != 1) return;
    const bool first_pair = a.p1 == r.w.agent(slots[3]).id && a.p2 == r.w.agent(slots[1]).id;
    const bool second_pair = a.p1 == r.w.agent(slots[4]).id && a.p2 == r.w.agent(slots[0]).id;
    EXPECT_TRUE(first_pair || second_pair) << "parents " << a.p1 << " and " << a.p2;
  });
  EXPECT_EQ(r.w.sim().run.n_agents, 9);
}

TEST(Reproduction, EveryAgentAgesOnceAndOnlyDueAgentsThatHaveNotReproducedAreCandidates) {
  ReproWorld r;
  r.w.sim().params.sexual = false;
  r.w.sim().params.ini_n_agents = 3;
  const int due = r.candidate(2, 2, 0);
  const int done = r.candidate(5, 5, 0);
  r.w.agent(done).reproduced = true;
  const int young = r.w.place(8, 8);
  r.w.agent(young).age = 7;
  reproduce(r.w.sim());
  EXPECT_EQ(r.children_of(due), 1);
  EXPECT_EQ(r.children_of(done), 0);
  EXPECT_EQ(r.w.agent(due).age, 2);
  EXPECT_EQ(r.w.agent(done).age, 2);
  EXPECT_EQ(r.w.agent(young).age, 8);
  EXPECT_EQ(r.w.sim().run.n_agents, 4);
}

TEST(Reproduction, AParentThatDiesAfterReproducingDiesAlsoWithoutOffspring) {
  ReproWorld r;
  TSimParams& p = r.w.sim().params;
  p.sexual = false;
  p.die_after_repro = true;
  p.ini_n_agents = 3;
  const int poor = r.candidate(2, 2, -60);
  const int fit = r.candidate(8, 8, 60);
  r.fill_to(3);
  const int32_t poor_id = r.w.agent(poor).id, fit_id = r.w.agent(fit).id;
  reproduce(r.w.sim());
  // The poor parent, first in the list, had none and died; the fit one had
  // two (one of them in the slot the poor one freed) and died too.
  EXPECT_EQ(r.w.sim().world[2][2], 0);
  EXPECT_EQ(r.w.sim().world[8][8], 0);
  int of_poor = 0, of_fit = 0;
  for_each_live_agent(r.w.sim(), [&](int s) {
    of_poor += r.w.agent(s).p1 == poor_id;
    of_fit += r.w.agent(s).p1 == fit_id;
  });
  EXPECT_EQ(of_poor, 0);
  EXPECT_EQ(of_fit, 2);
  EXPECT_EQ(r.w.agent(poor).p1, fit_id);
  EXPECT_EQ(r.w.sim().run.n_agents, 3 - 2 + 2);
}

TEST(Reproduction, OffspringInheritFromParentsThatDieRightAfterReproducing) {
  ReproWorld r;
  TSimParams& p = r.w.sim().params;
  p.sexual = true;
  p.die_after_repro = true;
  p.recognize_rel = true;
  p.wealth_to_rel = 100;
  p.ini_n_agents = 2;
  r.w.sim().cycle_stats.st_wealt = 0.0f;  // every score 0: two offspring
  const int a = r.candidate(3, 3, 0), b = r.candidate(7, 7, 0);
  r.w.agent(a).wealth = 100.0f;
  r.w.agent(b).wealth = 60.0f;
  const int32_t id_a = r.w.agent(a).id;
  reproduce(r.w.sim());
  EXPECT_EQ(r.w.sim().run.n_agents, 2);
  int newborns = 0;
  for_each_live_agent(r.w.sim(), [&](int s) {
    ++newborns;
    EXPECT_EQ(r.w.agent(s).age, 1);
    // Each is a close relative of both: a quarter of each estate, twice.
    EXPECT_EQ(r.w.agent(s).wealth, 80.0f);
    EXPECT_TRUE(r.w.agent(s).p1 == id_a || r.w.agent(s).p2 == id_a);
  });
  EXPECT_EQ(newborns, 2);
}

TEST(SortByScore, EqualScoresEndInTheOrderTheQuicksortLeavesThem) {
  // Worked through by hand: the first partition swaps the ends inwards, then
  // each half swaps its two entries.
  ReproCandidate list[5] = {{0, 0}, {10, 5}, {11, 5}, {12, 5}, {13, 5}};
  sort_by_score(list, 1, 4);
  std::vector<int> slots;
  for (int i = 1; i <= 4; ++i) slots.push_back(list[i].slot);
  EXPECT_EQ(slots, (std::vector<int>{12, 13, 10, 11}));
}

TEST(SortByScore, SortsAscendingAndKeepsEachSlotWithItsScore) {
  RandomSource rng;
  rng.state = 31;
  for (int n : {1, 2, 3, 17, 400}) {
    std::vector<ReproCandidate> list(n + 1);
    for (int i = 1; i <= n; ++i) list[i] = {i + 1, rng.random_int(21) - 10};
    std::vector<ReproCandidate> original = list;
    sort_by_score(list.data(), 1, n);
    for (int i = 2; i <= n; ++i) EXPECT_LE(list[i - 1].score, list[i].score);
    std::vector<int> seen(n + 2, 0);
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(list[i].score, original[list[i].slot - 1].score);
      ++seen[list[i].slot];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n);
  }
}

}  // namespace
}  // namespace kivra
