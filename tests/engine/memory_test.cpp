#include "engine/memory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "engine/agent_table.h"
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

// The entries are compared several at a time; every position, the last two
// (compared apart) most of all, and the empty entries (id 0) must give the
// bits that comparing them one by one gives.
TEST(Memory, TheEntriesOfAPartnerAreThoseHoldingItsId) {
  const std::vector<std::vector<int32_t>> memories = {
      {7, 0, 0, 0, 0, 0, 0, 0, 0, 0},      {0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},     {0, 0, 0, 0, 0, 0, 0, 0, 7, 0},
      {5, 5, 0, 5, 0, 0, 0, 0, 0, 5},      {-1, 2147483647, 3, 0, 0, 0, 0, 0, 0, 0}};
  for (const auto& ids : memories) {
    TAgent a = cleared_agent();
    for (int k = 0; k < kMemoryEntries; ++k) a.partner_ids[k] = ids[k];
    for (int32_t probe : {0, 5, 7, 10, 11, -1, 2147483647}) {
      unsigned reference = 0;
      for (int k = 0; k < kMemoryEntries; ++k)
        if (ids[k] == probe) reference |= 1u << k;
      EXPECT_EQ(memory_matches(a, probe), reference) << "probe " << probe << " in " << ::testing::PrintToString(ids);
      EXPECT_EQ(find_memory(a, probe), reference ? std::countr_zero(reference) : -1) << "probe " << probe;
    }
  }
}

// The expectations are kept up to date by remember; the straightforward mean
// over the entry, worked out here from the memory itself, is the reference.
int mean_of_remembered_payoffs(const Simulation& sim, int owner, int partner) {
  const TAgent& a = sim.agents[owner];
  for (int k = 0; k < kMemoryEntries; ++k) {
    if (a.partner_ids[k] != sim.agents[partner].id) continue;
    int sum = 0, count = 0;
    for (int16_t v : a.memory[k].payoffs)
      if (v != kNoPayoff) sum += v, ++count;
    return count > 0 ? static_cast<int>(std::rint(sum / static_cast<double>(count))) : sim.params.DD;
  }
  return sim.params.DD;
}

TEST(Memory, TheExpectationOfEveryPartnerFollowsEveryGameAndEveryTakeOver) {
  testing::SmallWorld w(10, 10);
  const int owner = w.place(1, 1);
  std::vector<int> partners;
  for (int i = 0; i < 14; ++i) partners.push_back(w.place(2 + i % 8, 2 + i / 8));
  const int payoffs[] = {5, 3, 0, -3};
  RandomSource pick;
  pick.state = 7;
  auto expect_all_as_reference = [&](const char* when) {
    for (int p : partners)
      ASSERT_EQ(expected_payoff(w.sim(), owner, w.agent(p).x, w.agent(p).y),
                mean_of_remembered_payoffs(w.sim(), owner, p))
          << when << ", cycle " << w.sim().cycle << ", partner " << p;
  };
  for (int game = 1; game <= 400; ++game) {
    w.sim().cycle = game;
    remember(w.sim(), owner, partners[pick.random_int(14)], payoffs[pick.random_int(4)]);
    if (game == 200) w.sim().params.DD = 1;  // a partner never met is expected to give the DD of the moment
    expect_all_as_reference("after a game");
  }
  // A memory written field by field, as a loaded checkpoint's is, gets its
  // expectations worked out again.
  TAgent& a = w.agent(owner);
  for (int16_t& e : a.expectations) e = 99;
  a.expectations_known = 0;
  refresh_expectations(a);
  expect_all_as_reference("after a refresh");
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
