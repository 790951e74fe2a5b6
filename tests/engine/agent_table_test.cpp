#include "engine/agent_table.h"

#include <gtest/gtest.h>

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
  for (const auto& e : a.memory) {
    EXPECT_EQ(e.partner_id, 0);
    for (int i = 0; i < kMemoryDepth; ++i) {
      EXPECT_EQ(e.payoffs[i], kNoPayoff);
      EXPECT_EQ(e.cycles[i], 0);
    }
  }
  EXPECT_EQ(trait_count(a, bold_str), 0);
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
