#include "engine/memory.h"

#include <gtest/gtest.h>

#include "small_world.h"

namespace kivra {
namespace {

TEST(Memory, TheSamePartnerTwelveTimesKeepsTheLastTenMostRecentFirst) {
  testing::SmallWorld w;
  const int a = w.place(1, 1), b = w.place(2, 2);
  for (int i = 1; i <= 12; ++i) {
    w.sim().cycle = i;
    remember(w.sim(), a, b, i);
  }
  const TMemoryEntry& e = w.agent(a).memory[0];
  EXPECT_EQ(w.agent(a).partner_ids[0], w.agent(b).id);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(e.payoffs[i], 12 - i);
    EXPECT_EQ(e.cycles[i], 12 - i);
  }
  EXPECT_EQ(w.agent(a).partner_ids[1], 0);
}

TEST(Memory, TheEleventhPartnerTakesOverTheFirstOfTheLeastRecentlyMet) {
  testing::SmallWorld w(10, 10);
  const int owner = w.place(1, 1);
  int partners[11];
  for (int i = 0; i < 11; ++i) partners[i] = w.place(2 + i % 8, 2 + i / 8);
  // Entries 0..9 met in cycles 5, 3, 3, 4, ... (entries 1 and 2 share the oldest).
  const int cycles[10] = {5, 3, 3, 4, 6, 7, 8, 9, 10, 11};
  for (int i = 0; i < 10; ++i) {
    w.sim().cycle = cycles[i];
    remember(w.sim(), owner, partners[i], 1);
  }
  w.sim().cycle = 12;
  remember(w.sim(), owner, partners[10], -3);
  const TMemoryEntry& taken = w.agent(owner).memory[1];
  EXPECT_EQ(w.agent(owner).partner_ids[1], w.agent(partners[10]).id);
  EXPECT_EQ(taken.payoffs[0], -3);
  EXPECT_EQ(taken.cycles[0], 12);
  for (int i = 1; i < 10; ++i) {
    EXPECT_EQ(taken.payoffs[i], kNoPayoff);
    EXPECT_EQ(taken.cycles[i], 0);
  }
  EXPECT_EQ(w.agent(owner).partner_ids[2], w.agent(partners[2]).id);
  // The search finds the newcomer where it took over, and the partner it
  // displaced no more.
  EXPECT_EQ(find_memory(w.agent(owner), w.agent(partners[10]).id), 1);
  EXPECT_EQ(find_memory(w.agent(owner), w.agent(partners[1]).id), -1);
  EXPECT_EQ(find_memory(w.agent(owner), w.agent(partners[9]).id), 9);
}

TEST(Memory, ExpectedPayoffIsTheMeanRoundedHalfToEven) {
  struct Case {
    std::vector<int> payoffs;
    int expected;
  } cases[] = {{{3, 3, -3}, 1}, {{3, -3}, 0}, {{5, 0}, 2}, {{5, 2}, 4}, {{-3, -2}, -2}, {{}, 0}};
  for (const Case& c : cases) {
    testing::SmallWorld w;
    w.sim().params.DD = 0;
    const int a = w.place(1, 1), b = w.place(2, 2);
    for (int v : c.payoffs) remember(w.sim(), a, b, v);
    EXPECT_EQ(expected_payoff(w.sim(), a, 2, 2), c.expected) << ::testing::PrintToString(c.payoffs);
  }
}

TEST(Memory, APartnerNeverMetIsExpectedToGiveMutualDefection) {
  testing::SmallWorld w;
  w.sim().params.DD = 1;
  const int a = w.place(1, 1);
  w.place(2, 2);
  EXPECT_EQ(expected_payoff(w.sim(), a, 2, 2), 1);
}

}  // namespace
}  // namespace kivra
