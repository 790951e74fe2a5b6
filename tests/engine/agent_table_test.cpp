#include "engine/agent_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "small_world.h"

namespace kivra {
namespace {

TEST(AgentTable, AClearedSlotIsFreeWithAnEmptyMemory) {
  testing::SmallWorld w;
  const int s = w.place(1, 1, {5, 5, 5, 5});
  clear_agent(w.sim(), s);
  const TAgent& a = w.agent(s);
  EXPECT_EQ(a.color_bv, 0);
  EXPECT_EQ(a.id, 0);
  for (int32_t id : a.partner_ids) EXPECT_EQ(id, 0);
  for (const auto& e : a.memory) {
    for (int i = 0; i < kMemoryDepth; ++i) {
      EXPECT_EQ(e.payoffs[i], kNoPayoff);
      EXPECT_EQ(e.cycles[i], 0);
    }
  }
  EXPECT_EQ(trait_count(a, bold_str), 0);
}

// The games add whole amounts to wealth as floats; the numeric rules write
// the sum in double, rounded to float. Both must give the same bits for any
// wealth: tiny ones, ones past 2^24 where floats are far apart, negative
// ones, zeroes of both signs, and amounts of either sign up to the largest
// payoffs and costs the options accept.
TEST(AgentTable, AWholeAmountAddedAsAFloatIsTheRoundedDoubleSum) {
  std::vector<float> wealths = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-30f, 0.1f, -2.5f, 16777215.0f, 16777217.0f,
                                -16777216.0f, 3.0e9f, -7.5e20f, 3.4e38f};
  for (uint32_t bits = 12345, i = 0; i < 20000; ++i) {
    bits = bits * 2891336453u + 7u;
    float w;
    std::memcpy(&w, &bits, sizeof w);
    if (std::isfinite(w)) wealths.push_back(w);
  }
  for (float w : wealths)
    for (int amount = -130; amount <= 130; ++amount) {
      TAgent a;
      a.wealth = w;
      add_to_wealth(a, amount);
      const float reference = static_cast<float>(double(w) + amount);
      ASSERT_EQ(std::memcmp(&a.wealth, &reference, sizeof reference), 0) << w << " + " << amount;
    }
}

TEST(AgentTable, ABirthReusesTheLowestFreedSlot) {
  testing::SmallWorld w;
  for (int i = 0; i < 7; ++i) w.place(1 + i % 5, 1 + i / 5);
  EXPECT_EQ(find_free_slot(w.sim()), 9);
  remove_agent(w.sim(), w.agent(5).x, w.agent(5).y);
  EXPECT_EQ(find_free_slot(w.sim()), 5);
  EXPECT_EQ(w.sim().world[w.agent(5).x][w.agent(5).y], 0);
}

TEST(AgentTable, ColoursFollowTheTraitCounts) {
  EXPECT_EQ(trait_color(0, 0), 255 * 65536 + 85 * 256 + 85);
  EXPECT_EQ(trait_color(10, 10), 85 * 65536 + 255 * 256 + 255);
  testing::SmallWorld w;
  const int s = w.place(1, 1, {.bold = 10, .veng = 10, .grat = 2, .remb = 0});
  EXPECT_EQ(w.agent(s).color_bv, trait_color(10, 10));
  EXPECT_EQ(w.agent(s).color_rg, trait_color(0, 2));
}

TEST(AgentTable, IdsCountUpFromTheLastOne) {
  testing::SmallWorld w;
  EXPECT_EQ(next_id(w.sim()), 1);
  EXPECT_EQ(next_id(w.sim()), 2);
}

}  // namespace
}  // namespace kivra
