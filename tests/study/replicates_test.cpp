#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "study/replicate_seeds.h"
#include "study/until_sure.h"

namespace kivra::study {
namespace {

TEST(ReplicateSeeds, EachPointOwnsABlockOfRunsAndCommonSeedsRepeatPerReplicate) {
  const Replication own{100, 4, false}, common{100, 4, true};
  EXPECT_EQ(run_index(own, 0, 0), 0u);
  EXPECT_EQ(run_index(own, 2, 3), 11u);
  EXPECT_EQ(run_place(own, 11).point, 2u);
  EXPECT_EQ(run_place(own, 11).replicate, 3);
  // Every run its own seed, as a grid's runs have always had: first seed + index.
  EXPECT_EQ(run_seed(own, 11), 111u);
  // Replicate r of every point: first seed + r.
  for (std::size_t point : {0u, 1u, 7u, 5000u})
    for (int r = 0; r < 4; ++r) EXPECT_EQ(run_seed(common, run_index(common, point, r)), 100u + r);
}

TEST(ReplicateSeeds, TheLastRunsSeedMustFitTheSummarysColumn) {
  // 1000 points of 10 replicates: the last run takes first seed + 9999.
  EXPECT_FALSE(seed_beyond_range({kLargestSeed - 9999, 10, false}, 1000));
  EXPECT_EQ(seed_beyond_range({kLargestSeed - 9998, 10, false}, 1000), uint64_t{kLargestSeed} + 1);
  // With common seeds only the replicates take seeds of their own.
  EXPECT_FALSE(seed_beyond_range({kLargestSeed - 9, 10, true}, 1000000));
  EXPECT_EQ(seed_beyond_range({kLargestSeed - 8, 10, true}, 1), uint64_t{kLargestSeed} + 1);
  // Replicates until sure: the block is M, whether or not every replicate runs.
  EXPECT_EQ(seed_beyond_range({kLargestSeed - 100, 50, false}, 3), uint64_t{kLargestSeed} + 49);
}

// A stubbed outcome source with a known spread: each round of five gives a
// point the values m + a (-2, -1, 0, 1, 2), so after j rounds n = 5j values
// have the mean m and the standard deviation a sqrt(10 j / (5 j - 1)).
double stub_outcome(double m, double a, int replicate) { return m + a * (replicate % 5 - 2); }

// Runs the study in rounds as its runner would, and counts the rounds.
struct Finished {
  int rounds = 0;
  StudyStanding standing;
  std::vector<std::vector<double>> outcomes;
};
Finished run_until_sure(const std::vector<double>& spreads, const UntilSure& rule) {
  Finished f;
  f.outcomes.resize(spreads.size());
  for (;;) {
    f.standing = study_standing(f.outcomes, rule);
    if (f.standing.finished) return f;
    ++f.rounds;
    for (std::size_t p = 0; p < spreads.size(); ++p)
      while (static_cast<int>(f.outcomes[p].size()) < f.standing.points[p].replicates)
        f.outcomes[p].push_back(stub_outcome(0.5, spreads[p], static_cast<int>(f.outcomes[p].size())));
  }
}

TEST(UntilSure, PointsOfAKnownSpreadReachTheAskedWidthInTheRoundsWorkedOutByHand) {
  // The half width t(0.975, n - 1) a sqrt(10 j / (5 j - 1)) / sqrt(n), from a
  // printed t table (t4 2.776, t9 2.262, t14 2.145, t19 2.093, t24 2.064,
  // t29 2.045, t34 2.032, t39 2.023), asked to be 0.5 at most:
  //   a = 0:   no spread; sure after the first round.
  //   a = 0.5: 0.982, 0.533, 0.405: sure after 3 rounds, 15 replicates.
  //   a = 1:   1.963, 1.066, 0.811, 0.679, 0.596, 0.537, 0.493: sure after 7, 35 replicates.
  //   a = 2:   twice that; 40 replicates (8 rounds) give 0.916, so M = 40 is reached.
  const UntilSure rule{"C_in_CA", 0.5, 40, 5};
  const Finished f = run_until_sure({0.0, 0.5, 1.0, 2.0}, rule);
  const struct {
    PointProgress progress;
    int replicates;
    double half_width;
  } expected[] = {{PointProgress::sure, 5, 0.0},
                  {PointProgress::sure, 15, 0.405},
                  {PointProgress::sure, 35, 0.493},
                  {PointProgress::reached_max, 40, 0.916}};
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(f.standing.points[p].progress, expected[p].progress) << p;
    EXPECT_EQ(f.standing.points[p].replicates, expected[p].replicates) << p;
    EXPECT_EQ(f.outcomes[p].size(), static_cast<std::size_t>(expected[p].replicates)) << p;
    EXPECT_NEAR(f.standing.points[p].half_width, expected[p].half_width, 1e-3) << p;
  }
  EXPECT_EQ(f.rounds, 8);
  EXPECT_EQ(f.standing.reached_max, std::vector<std::size_t>{3});
}

TEST(UntilSure, WhatRunsNextDependsOnlyOnTheWholeRoundsInReplicateOrder) {
  const UntilSure rule{"C_in_CA", 0.5, 40, 5};
  std::vector<double> seven;
  for (int r = 0; r < 7; ++r) seven.push_back(stub_outcome(0.5, 1.0, r));
  // Replicates of a round under way (arrived early, in any order) change nothing yet.
  const PointStanding mid_round = point_standing(seven, rule);
  EXPECT_EQ(mid_round.progress, PointProgress::needs_round);
  EXPECT_EQ(mid_round.replicates, 10);
  EXPECT_NEAR(mid_round.half_width, 1.963, 1e-3);  // the first round's
  // Nothing known: the first round, without an interval.
  const PointStanding fresh = point_standing({}, rule);
  EXPECT_EQ(fresh.replicates, 5);
  EXPECT_TRUE(std::isnan(fresh.half_width));
  // Values past the round at which the point was sure count for nothing.
  std::vector<double> more(5, 0.5);
  more.push_back(100.0);
  EXPECT_EQ(point_standing(more, rule).progress, PointProgress::sure);
  EXPECT_EQ(point_standing(more, rule).replicates, 5);
}

// A folder is read run by run: a point's runs are asked for in replicate
// order, none past the round the point got to, and a run not done ends the
// reading with that round's runs still needed.
TEST(UntilSure, AFolderIsAskedForTheRunsOfTheRoundsAndNoneBeyond) {
  const UntilSure rule{"C_in_CA", 0.5, 40, 5};
  const auto read = [&](int done, double spread, std::vector<int>& asked) {
    return standing_of_replicates(rule, [&](int r) -> std::optional<double> {
      asked.push_back(r);
      if (r >= done) return std::nullopt;
      return stub_outcome(0.5, spread, r);
    });
  };
  // Sure after its first round: the runs past it, done or not, are never asked for.
  std::vector<int> asked;
  const PointStanding sure = read(40, 0.1, asked);
  EXPECT_EQ(sure.progress, PointProgress::sure);
  EXPECT_EQ(sure.replicates, 5);
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4}));
  // Run 7 not done: the second round is needed, and run 8 is not asked for.
  asked.clear();
  const PointStanding mid = read(7, 1.0, asked);
  EXPECT_EQ(mid.progress, PointProgress::needs_round);
  EXPECT_EQ(mid.replicates, 10);
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_NEAR(mid.half_width, 1.963, 1e-3);  // the first round's
  // Everything done: the same standing as from the whole list.
  asked.clear();
  std::vector<double> all;
  for (int r = 0; r < 40; ++r) all.push_back(stub_outcome(0.5, 1.0, r));
  const PointStanding whole = read(40, 1.0, asked);
  EXPECT_EQ(whole.replicates, point_standing(all, rule).replicates);
  EXPECT_EQ(static_cast<int>(asked.size()), whole.replicates);
}

TEST(UntilSure, RunsWithoutANumberAreNotCountedAndAShortBlockEndsWithAShortRound) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  // A round of five of which two failed: the interval of three values.
  const PointStanding three = point_standing({0.4, none, 0.5, none, 0.6}, {"C_in_CA", 1.0, 40, 5});
  EXPECT_EQ(three.progress, PointProgress::sure);
  EXPECT_NEAR(three.half_width, 4.303 * 0.1 / std::sqrt(3.0), 1e-3);  // t2 = 4.303
  // No number at all: never sure, so the point runs to M.
  EXPECT_EQ(point_standing(std::vector<double>(12, none), {"C_in_CA", 1.0, 12, 5}).progress,
            PointProgress::reached_max);
  // M = 12 with rounds of five: 5, 10, then 12.
  std::vector<double> spread;
  for (int r = 0; r < 10; ++r) spread.push_back(stub_outcome(0.5, 1.0, r));
  EXPECT_EQ(point_standing(spread, {"C_in_CA", 0.01, 12, 5}).replicates, 12);
}

// Replicates of a random outcome: the study's seeds give each point its
// values, so the same seeds give the same rounds, and the points finish near
// the replicates that the spread calls for.
TEST(UntilSure, NoisyPointsFinishNearTheReplicatesTheirSpreadCallsFor) {
  const UntilSure rule{"C_in_CA", 0.05, 400, 5};
  // sd 0.2 asks for about (1.96 * 0.2 / 0.05)^2 = 61 replicates.
  std::vector<std::vector<double>> outcomes(200);
  int rounds = 0;
  for (;; ++rounds) {
    const StudyStanding s = study_standing(outcomes, rule);
    if (s.finished) {
      std::vector<int> replicates;
      for (const PointStanding& p : s.points) replicates.push_back(p.replicates);
      std::sort(replicates.begin(), replicates.end());
      EXPECT_NEAR(replicates[replicates.size() / 2], 63, 8);  // the median point
      EXPECT_TRUE(s.reached_max.empty());
      break;
    }
    for (std::size_t p = 0; p < outcomes.size(); ++p)
      while (static_cast<int>(outcomes[p].size()) < s.points[p].replicates) {
        std::mt19937_64 seeded(p * 1000 + outcomes[p].size());
        outcomes[p].push_back(0.5 + 0.2 * std::normal_distribution<double>()(seeded));
      }
  }
  EXPECT_GT(rounds, 10);
}

}  // namespace
}  // namespace kivra::study
