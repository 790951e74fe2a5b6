/*
 * Checks the end-of-cycle step. end_of_cycle fills sim.cycle_stats with the fitness and trait
 * means and their population deviations. It turns the game counters into shares and resets them,
 * and sorts the agents into three fitness groups by fitness_score. It then decides whether to add
 * a history sample, announce a picture, add to the summary sums, or hand the cycle to the
 * one-cycle and detailed tables. Most tests set agent fields and Simulation counters directly and
 * set sim.cycle by hand. They run end_of_cycle once, or once per cycle, and read the results from
 * cycle_stats or from a Frontend that records what it was told.
 */
#include "engine/cycle_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "small_world.h"
#include "engine/one_cycle_table.h"
#include "table_lines.h"
#include "temp_folder.h"

namespace kivra {
namespace {

using testing::SmallWorld;

// Watches what the statistics step reports: the cycles whose statistics were
// taken, those that added a history sample (and the samples' numbers), and
// those whose picture was due.
class StatsWatcher final : public Frontend {
 public:
  // Called once per end_of_cycle. It always records the cycle, and records the cycle and the new
  // history_len only when a sample was taken, so samples[i] holds that sample's number.
  void cycle_statistics(const Simulation& sim, bool history_sampled) override {
    statistics_cycles.push_back(sim.cycle);
    if (!history_sampled) return;
    sampled_cycles.push_back(sim.cycle);
    samples.push_back(sim.history_len);
  }
  void world_picture_due(const Simulation& sim) override { picture_cycles.push_back(sim.cycle); }

  // Each list grows in call order, so tests compare the lists whole or by their front and back.
  std::vector<int> statistics_cycles, sampled_cycles, samples, picture_cycles;
};

// Sets all eight gene rows of the agent in slot, taking values in the order of the rows array
// below.
void set_rows(SmallWorld& w, int slot, const int (&values)[8]) {
  // values in the order b_str, v_str, g_str, r_str, b_rel, v_rel, g_rel, r_rel
  const GeneRow rows[8] = {bold_str, veng_str, grat_str, remb_str, bold_rel, veng_rel, grat_rel, remb_rel};
  for (int t = 0; t < 8; ++t) w.set_trait(slot, rows[t], values[t]);
}

// Three agents with fitness 3, 2 and 1 (mean 2, deviation sqrt(2/3)).
struct ThreeAgents {
  // Fitness here is wealth divided by age: 6 / 2 = 3, 2 / 1 = 2 and 4 / 4 = 1. The n_pd_games add
  // up to 12, and the trait rows are chosen so that each mean is a whole number.
  SmallWorld w;
  StatsWatcher watcher;
  ThreeAgents() {
    // end_of_cycle reports through sim.frontend, so the watcher sees the calls only once it is
    // attached here.
    w.sim().frontend = &watcher;
    w.sim().params.n_cycles = 100;
    const int a = w.place(1, 1), b = w.place(2, 2), c = w.place(3, 3);
    w.agent(a).wealth = 6.0f;
    w.agent(a).age = 2;
    w.agent(b).wealth = 2.0f;
    w.agent(b).age = 1;
    w.agent(c).wealth = 4.0f;
    w.agent(c).age = 4;
    w.agent(a).n_pd_games = 5;
    w.agent(b).n_pd_games = 7;
    w.agent(c).n_pd_games = 0;
    set_rows(w, a, {2, 4, 6, 8, 5, 1, 1, 1});
    set_rows(w, b, {4, 4, 4, 4, 4, 1, 1, 1});
    set_rows(w, c, {0, 10, 5, 3, 0, 1, 1, 1});
    w.sim().cycle = 7;
  }
};

TEST(CycleStatistics, MeansAndPopulationDeviationsOfFitnessAndTraits) {
  ThreeAgents t;
  end_of_cycle(t.w.sim());
  const TCycleStats& st = t.w.sim().cycle_stats;
  EXPECT_EQ(st.cycle, 7);
  EXPECT_EQ(st.n_agents, 3);
  // n_games is the sum of the agents' n_pd_games: 5 + 7 + 0.
  EXPECT_EQ(st.n_games, 12);
  EXPECT_FLOAT_EQ(st.av_wealt, 2.0f);
  // The population deviation divides by n: fitness 3, 2 and 1 around mean 2 gives (1 + 0 + 1) / 3.
  EXPECT_FLOAT_EQ(st.st_wealt, static_cast<float>(std::sqrt(2.0 / 3.0)));
  EXPECT_FLOAT_EQ(st.b_str, 2.0f);
  EXPECT_FLOAT_EQ(st.v_str, 6.0f);
  EXPECT_FLOAT_EQ(st.g_str, 5.0f);
  EXPECT_FLOAT_EQ(st.r_str, 5.0f);
  EXPECT_FLOAT_EQ(st.b_rel, 3.0f);
  EXPECT_FLOAT_EQ(st.v_rel, 1.0f);
  EXPECT_FLOAT_EQ(st.std_b_st, static_cast<float>(std::sqrt(8.0 / 3.0)));  // 2, 4, 0
  // Trait deviations use the same formula; for v_str the squared distances are 4, 4 and 16, so (4
  // + 4 + 16) / 3 = 8.
  EXPECT_FLOAT_EQ(st.std_v_st, static_cast<float>(std::sqrt(8.0)));        // 4, 4, 10
  EXPECT_FLOAT_EQ(st.std_r_st, static_cast<float>(std::sqrt(14.0 / 3.0))); // 8, 4, 3
  EXPECT_FLOAT_EQ(st.std_b_rl, static_cast<float>(std::sqrt(14.0 / 3.0))); // 5, 4, 0
  // All three agents have v_rel 1, so this deviation is exactly zero.
  EXPECT_EQ(st.std_v_rl, 0.0f);
}

// Each case sets the counters so that a quarter of the PD games are mutual cooperation, half are
// mutual defection and three fifths of the CA choices cooperate. It then checks which shares a
// mode flag or a zero count sets to 0.
TEST(CycleStatistics, SharesOfTheGamesFollowTheGamesPlayed) {
  struct Case {
    bool pd_only, ca_only;
    int pd_games, ca_games;
    float cc, dd, c_in_ca;
  } cases[] = {
      {false, false, 4, 5, 0.25f, 0.5f, 0.6f},
      {true, false, 4, 5, 0.25f, 0.5f, 0.0f},  // only the Prisoner's Dilemma
      {false, true, 4, 5, 0.0f, 0.0f, 0.6f},   // only the Collective Action game
      {false, false, 0, 5, 0.0f, 0.0f, 0.6f},  // no Prisoner's Dilemma game this cycle
      {false, false, 4, 0, 0.25f, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    ThreeAgents t;
    Simulation& sim = t.w.sim();
    sim.params.pd_only = c.pd_only;
    sim.params.ca_only = c.ca_only;
    sim.pd_games = static_cast<int16_t>(c.pd_games);
    sim.pd_cc = static_cast<int16_t>(c.pd_games / 4);
    sim.pd_dd = static_cast<int16_t>(c.pd_games / 2);
    sim.ca_games = static_cast<int16_t>(c.ca_games);
    sim.ca_coop = static_cast<int16_t>(c.ca_games * 3 / 5);
    end_of_cycle(sim);
    // With zero games of a kind, that kind's shares come out as 0.
    EXPECT_FLOAT_EQ(sim.cycle_stats.CC, c.cc);
    EXPECT_FLOAT_EQ(sim.cycle_stats.DD, c.dd);
    EXPECT_FLOAT_EQ(sim.cycle_stats.c_in_CA, c.c_in_ca);
    // The counters start the next cycle at zero; the games played are kept.
    EXPECT_EQ(sim.pd_games + sim.pd_cc + sim.pd_dd + sim.ca_games + sim.ca_coop, 0);
    // last_pd_games and last_ca_games keep the counts after the live counters are zeroed.
    EXPECT_EQ(sim.last_pd_games, c.pd_games);
    EXPECT_EQ(sim.last_ca_games, c.ca_games);
  }
}

// A pool of 3000 is shared over three agents, each gaining at least 950. Even the agent of age 4
// then gains at least 950 / 4 in fitness, so the mean can exceed 2 + 950 / 4 only if the
// statistics are taken after the share.
TEST(CycleStatistics, TheStatisticsSeeTheWealthAfterThePoolIsShared) {
  ThreeAgents t;
  t.w.sim().society_wealth = 3000;  // 1000 each, 950 to 1050 drawn
  end_of_cycle(t.w.sim());
  // The share empties the pool.
  EXPECT_EQ(t.w.sim().society_wealth, 0);
  EXPECT_GT(t.w.sim().cycle_stats.av_wealt, 2.0f + 950.0f / 4.0f);
}

// A full 5 x 5 world whose fitness has mean 0 and deviation exactly 1: five
// agents at each of -1.5, -0.5, 0, +0.5, +1.5, so the scores are -150, -50,
// 0, +50 and +150.
TEST(FitnessGroups, ScoresOfExactlyMinusAndPlusFiftyFallInTheOuterGroups) {
  // level = i % 5 puts five agents on each fitness value. The mean is 0 and the variance is (2 *
  // 2.25 + 2 * 0.25 + 0) / 5 = 1, so each score is the fitness times 100.
  SmallWorld w;
  const float fitness[5] = {-1.5f, -0.5f, 0.0f, 0.5f, 1.5f};
  const int rows_by_level[5][8] = {{4, 4, 4, 4, 4, 4, 4, 4},
                                   {2, 2, 2, 2, 2, 2, 2, 2},
                                   {1, 2, 3, 4, 5, 6, 7, 8},
                                   {9, 9, 9, 9, 9, 9, 9, 9},
                                   {10, 10, 10, 10, 10, 10, 10, 10}};
  std::vector<int> by_level[5];
  for (int i = 0; i < 25; ++i) {
    const int level = i % 5;
    const int s = w.place(1 + i / 5, 1 + i % 5);
    w.agent(s).wealth = fitness[level];
    set_rows(w, s, rows_by_level[level]);
    by_level[level].push_back(s);
  }
  end_of_cycle(w.sim());
  const TCycleStats& st = w.sim().cycle_stats;
  // ASSERT is used because the expected scores below hold only if the mean and deviation are
  // exact.
  ASSERT_EQ(st.av_wealt, 0.0f);
  ASSERT_EQ(st.st_wealt, 1.0f);
  const int expected_scores[5] = {-150, -50, 0, 50, 150};
  for (int level = 0; level < 5; ++level)
    EXPECT_EQ(fitness_score(w.sim(), by_level[level][0]), expected_scores[level]);
  // Scores of exactly -50 and +50 join the outer groups: group 1 takes the -150 and -50 levels and
  // group 3 the +50 and +150 ones, leaving only the 0 level in group 2.
  EXPECT_EQ(st.n_g1_ags, 10.0f);
  EXPECT_EQ(st.n_g2_ags, 5.0f);
  EXPECT_EQ(st.n_g3_ags, 10.0f);
  for (int t = 0; t < 8; ++t) {
    // Group trait means: group 1 averages rows 4 and 2 to 3, group 2 keeps 1 to 8, and group 3
    // averages 9 and 10 to 9.5.
    EXPECT_FLOAT_EQ(st.g1[t], 3.0f) << t;
    EXPECT_FLOAT_EQ(st.g2[t], t + 1.0f) << t;
    EXPECT_FLOAT_EQ(st.g3[t], 9.5f) << t;
  }
}

TEST(FitnessScore, DeviationsAreRoundedHalfToEven) {
  struct Case {
    float av, st, wealth;
    int age;
    double raw;
    int score;
  } cases[] = {
      {0.0f, 1.0f, -99.0f, 200, -49.5, -50},
      {0.0f, 1.0f, 99.0f, 200, 49.5, 50},
      {0.0f, 1.0f, -97.0f, 200, -48.5, -48},
      {0.0f, 1.0f, 97.0f, 200, 48.5, 48},
      {1.0f, 0.0f, 7.0f, 1, 0.0, 0},  // no spread: every score 0
  };
  for (const Case& c : cases) {
    SmallWorld w;
    const int s = w.place(1, 1);
    w.agent(s).wealth = c.wealth;
    w.agent(s).age = static_cast<int16_t>(c.age);
    w.sim().cycle_stats.av_wealt = c.av;
    w.sim().cycle_stats.st_wealt = c.st;
    // The zero-deviation case skips this check, since its quotient is not defined.
    if (c.st != 0.0f) {
      // The fixture must hit the tie exactly for the case to mean anything.
      ASSERT_EQ((double(c.wealth) / c.age - c.av) / c.st * 100.0, c.raw);
    }
    EXPECT_EQ(fitness_score(w.sim(), s), c.score) << c.raw;
  }
}

// n agents of fitness v: the float sums can make n * sum(f^2) - sum(f)^2
// slightly negative.
double raw_variance_numerator(int n, float v) {
  // Mimics float accumulation by adding in double and rounding to float at each step, then forms
  // the variance numerator in double. The rounding can leave the numerator below zero even though
  // all values are equal.
  float sum = 0.0f, sum_sq = 0.0f;
  for (int i = 0; i < n; ++i) {
    sum = static_cast<float>(double(sum) + v);
    sum_sq = static_cast<float>(double(sum_sq) + double(v) * v);
  }
  return n * double(sum_sq) - double(sum) * sum;
}

TEST(CycleStatistics, EqualFitnessGivesNoSpreadAndPutsEveryoneInTheMiddleGroup) {
  int n = 0;
  float v = 0.0f;
  // Searches agent counts 3 to 25 over a few fitness values for the first pair whose numerator
  // turns negative, so the test runs that case instead of assuming one.
  for (int k = 3; k <= 25 && n == 0; ++k)
    for (float cand : {0.1f, 0.3f, 0.7f, 1.1f, 2.3f, 0.9f, 1.7f})
      if (n == 0 && raw_variance_numerator(k, cand) < 0.0) n = k, v = cand;
  ASSERT_GT(n, 0) << "no fixture makes the rounded numerator negative";

  SmallWorld w;
  for (int i = 0; i < n; ++i) {
    // 1 + i % 5 and 1 + i / 5 keep up to 25 agents inside a 5 x 5 grid.
    const int s = w.place(1 + i % 5, 1 + i / 5, {3, 3, 3, 3});
    w.agent(s).wealth = v;
  }
  // A stale group-1 mean that must be cleared when group 1 ends up empty.
  w.sim().cycle_stats.g1[0] = 5.0f;  // left over from an earlier cycle
  end_of_cycle(w.sim());
  const TCycleStats& st = w.sim().cycle_stats;
  // Even with a negative numerator the deviation must be 0, which makes every score 0 and puts all
  // n agents in group 2.
  EXPECT_EQ(st.st_wealt, 0.0f);
  EXPECT_EQ(st.std_b_st, 0.0f);
  EXPECT_EQ(st.n_g2_ags, static_cast<float>(n));
  EXPECT_EQ(st.n_g1_ags, 0.0f);
  EXPECT_EQ(st.n_g3_ags, 0.0f);
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(st.g1[t], 0.0f);
    EXPECT_EQ(st.g3[t], 0.0f);
    EXPECT_EQ(st.g2[t], 3.0f);
  }
}

// Runs of 300 cycles sample every cycle. Longer runs keep at most 500 samples spread over the run:
// 1000 cycles sample every second cycle, 501 cycles skip one cycle, and 600 and 1200 cycles keep
// 499.
TEST(HistorySampling, LongRunsSpreadAboutFiveHundredSamplesEvenly) {
  struct Case {
    int n_cycles, samples, first, last;
  } cases[] = {{300, 300, 1, 300}, {1000, 500, 2, 1000}, {1200, 499, 3, 1198}, {600, 499, 2, 599}, {501, 500, 2, 501}};
  for (const Case& c : cases) {
    ThreeAgents t;
    Simulation& sim = t.w.sim();
    sim.params.n_cycles = c.n_cycles;
    for (int k = 1; k <= c.n_cycles; ++k) {
      sim.cycle = k;
      end_of_cycle(sim);
    }
    EXPECT_EQ(sim.history_len, c.samples) << c.n_cycles;
    ASSERT_EQ(t.watcher.sampled_cycles.size(), static_cast<size_t>(c.samples));
    EXPECT_EQ(t.watcher.sampled_cycles.front(), c.first) << c.n_cycles;
    EXPECT_EQ(t.watcher.sampled_cycles.back(), c.last) << c.n_cycles;
    // Samples are numbered from 1 in the order taken, as history_len stood after each one.
    for (int k = 1; k <= c.samples; ++k) EXPECT_EQ(t.watcher.samples[k - 1], k);
  }
}

TEST(HistorySampling, ASampleCopiesItsSeriesAndOnlyTheCollectiveActionGameLeavesTheOthersZero) {
  for (bool ca_only : {false, true}) {
    ThreeAgents t;
    Simulation& sim = t.w.sim();
    sim.params.ca_only = ca_only;
    sim.pd_games = 4;
    sim.pd_cc = 1;
    sim.pd_dd = 2;
    sim.ca_games = 5;
    sim.ca_coop = 3;
    sim.cycle = 1;
    end_of_cycle(sim);
    ASSERT_EQ(sim.history_len, 1);
    EXPECT_EQ(t.watcher.samples, std::vector<int>{1});
    const TCycleStats& st = sim.cycle_stats;
    // The first sample is read at index 1, matching history_len 1.
    const THistorySample& h = sim.history[1];
    EXPECT_EQ(h.b_str, st.b_str);
    EXPECT_EQ(h.b_rel, st.b_rel);
    EXPECT_EQ(h.v_str, st.v_str);
    EXPECT_EQ(h.v_rel, st.v_rel);
    EXPECT_EQ(h.c_in_CA, st.c_in_CA);
    // With ca_only the sample zeroes the r and g traits and the PD shares, and keeps b, v and
    // c_in_CA.
    const float keep = ca_only ? 0.0f : 1.0f;
    EXPECT_EQ(h.r_str, keep * st.r_str);
    EXPECT_EQ(h.r_rel, keep * st.r_rel);
    EXPECT_EQ(h.g_str, keep * st.g_str);
    EXPECT_EQ(h.g_rel, keep * st.g_rel);
    EXPECT_EQ(h.CC, ca_only ? 0.0f : 0.25f);
    EXPECT_EQ(h.DD, ca_only ? 0.0f : 0.5f);
    // What the chart does not draw but a saved history gives, in either mode.
    EXPECT_EQ(h.cycle, 1);
    EXPECT_EQ(h.n_agents, 3);
    EXPECT_EQ(h.av_wealt, st.av_wealt);
  }
}

// picture_count 1 stands for the picture at the start of the run. The remaining image_every - 1
// pictures are spread evenly up to the last cycle: 1200 / 3 = 400, 10 / 2 = 5 and 50 / 1 = 50. An
// image_every of 1 or less, or save_images off, gives no further pictures.
TEST(PictureSchedule, PicturesFallEvenlyOverTheRunAndNeedAtLeastTwoPerRun) {
  struct Case {
    bool save;
    int n_cycles, image_every;
    std::vector<int> cycles;
  } cases[] = {
      {true, 1200, 4, {400, 800, 1200}},
      {true, 10, 3, {5, 10}},
      {true, 50, 2, {50}},
      {true, 50, 1, {}},  // only the picture at the start of the run
      {true, 50, 0, {}},
      {true, 50, -3, {}},
      {false, 1200, 4, {}},
  };
  for (const Case& c : cases) {
    ThreeAgents t;
    Simulation& sim = t.w.sim();
    sim.params.save_images = c.save;
    sim.params.n_cycles = c.n_cycles;
    sim.params.image_every = static_cast<int8_t>(c.image_every);
    sim.picture_count = 1;
    for (int k = 1; k <= c.n_cycles; ++k) {
      sim.cycle = k;
      end_of_cycle(sim);
    }
    EXPECT_EQ(t.watcher.picture_cycles, c.cycles) << c.n_cycles << " cycles, " << c.image_every << " pictures";
  }
}

// Every cycle has CC 0.25, DD 0.5 and c_in_CA 6 / 8 = 0.75. A 10-cycle run adds all 10 cycles, a
// 30-cycle run only its last 20, and save_summary off adds none.
TEST(SummaryAccumulators, AddTheSharesOfTheLastTwentyCycles) {
  struct Case {
    bool save;
    int n_cycles, added;
  } cases[] = {{true, 10, 10}, {true, 30, 20}, {false, 30, 0}};
  for (const Case& c : cases) {
    ThreeAgents t;
    Simulation& sim = t.w.sim();
    sim.params.save_summary = c.save;
    sim.params.n_cycles = c.n_cycles;
    for (int k = 1; k <= c.n_cycles; ++k) {
      sim.cycle = k;
      sim.pd_games = 4;
      sim.pd_cc = 1;
      sim.pd_dd = 2;
      sim.ca_games = 8;
      sim.ca_coop = 6;
      end_of_cycle(sim);
    }
    EXPECT_FLOAT_EQ(sim.sum_cc, 0.25f * c.added) << c.n_cycles;
    EXPECT_FLOAT_EQ(sim.sum_dd, 0.5f * c.added);
    EXPECT_FLOAT_EQ(sim.sum_c_ca, 0.75f * c.added);
  }
}

// The frontend's single call sees group sizes summing to 3, so the groups are formed before
// cycle_statistics is reported.
TEST(CycleStatistics, AreReportedOnceACycleWithTheFitnessGroupsFormed) {
  ThreeAgents t;
  struct GroupsSeen final : public Frontend {
    void cycle_statistics(const Simulation& sim, bool) override {
      sizes.push_back(sim.cycle_stats.n_g1_ags + sim.cycle_stats.n_g2_ags + sim.cycle_stats.n_g3_ags);
    }
    std::vector<float> sizes;
  } seen;
  t.w.sim().frontend = &seen;
  end_of_cycle(t.w.sim());
  EXPECT_EQ(seen.sizes, std::vector<float>{3.0f});
}

// With cycletosave 3 the one-cycle table appears only at cycle 3. Detailed rows are buffered only
// when details_this_run is set; the third row sits at index 3 as a byte copy of cycle_stats.
TEST(CycleStatistics, TheTablesReceiveTheCycleWhenTheRunWritesThem) {
  for (bool details : {true, false}) {
    ThreeAgents t;
    testing::TempFolder folder;
    Simulation& sim = t.w.sim();
    sim.output.dir = folder.dir();
    sim.details_this_run = details;
    sim.params.save_onecycle = true;
    sim.params.cycletosave = 3;
    for (int k = 1; k <= 2; ++k) {
      sim.cycle = k;
      end_of_cycle(sim);
    }
    EXPECT_FALSE(folder.exists(kOneCycleTableName));
    sim.cycle = 3;
    end_of_cycle(sim);
    EXPECT_TRUE(folder.exists(kOneCycleTableName));
    EXPECT_EQ(sim.detail_row_count, details ? 3 : 0);
    if (details) {
      EXPECT_EQ(sim.detail_rows[3].cycle, 3);
      EXPECT_EQ(std::memcmp(&sim.detail_rows[3], &sim.cycle_stats, sizeof(TCycleStats)), 0);
    }
  }
}

}  // namespace
}  // namespace kivra
