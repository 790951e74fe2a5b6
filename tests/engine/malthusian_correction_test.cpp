/*
 * Checks malthusian_correction, which removes a rounded percentage of the agents, the
 * malthus_rate, at random. It checks the result three ways: the run's n_agents counter, the agents
 * still on the grid and the slots that for_each_live_agent still visits must all agree.
 */
#include "engine/malthusian_correction.h"

#include <gtest/gtest.h>

#include "small_world.h"

namespace kivra {
namespace {

// Counts cells holding a slot number of at least kFirstSlot, so empty cells and obstacles are left
// out.
int agents_on_grid(const Simulation& sim) {
  int n = 0;
  for (int x = 1; x <= sim.params.w_width; ++x)
    for (int y = 1; y <= sim.params.w_height; ++y) n += sim.world[x][y] >= kFirstSlot;
  return n;
}

TEST(MalthusianCorrection, RemovesTheRoundedPercentageOfTheAgents) {
  struct Case {
    int agents, rate, deaths;
  } cases[] = {{100, 20, 20}, {101, 15, 15}, {110, 15, 16}, {150, 50, 75}, {3, 15, 0}};
  for (const Case& c : cases) {
    testing::SmallWorld w(20, 20);
    w.sim().params.malthus_rate = static_cast<int8_t>(c.rate);
    // Seeding with the agent count gives each case its own draws.
    w.sim().rng.state = static_cast<uint32_t>(c.agents);
    // Fills the grid row by row, 20 agents to a row.
    for (int i = 0; i < c.agents; ++i) w.place(1 + i % 20, 1 + i / 20);
    malthusian_correction(w.sim());
    EXPECT_EQ(w.sim().run.n_agents, c.agents - c.deaths) << c.agents << " at " << c.rate << " %";
    EXPECT_EQ(agents_on_grid(w.sim()), c.agents - c.deaths);
    int live_slots = 0;
    for_each_live_agent(w.sim(), [&](int) { ++live_slots; });
    EXPECT_EQ(live_slots, c.agents - c.deaths);
  }
}

// Each of the 20 seeds removes 20 % of the 20 agents, which is 4. That makes 80 in all, and each
// row of 10 must lose more than 20 of its 200 agents over the seeds.
TEST(MalthusianCorrection, VictimsAreDrawnFromAllAgentsWithoutRegardToWealth) {
  // Two rows of agents, the rich in one and the poor in the other: over many
  // corrections both rows lose agents.
  int rich_lost = 0, poor_lost = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    testing::SmallWorld w(10, 10);
    for (int x = 1; x <= 10; ++x) {
      w.agent(w.place(x, 1)).wealth = 1000.0f;
      w.agent(w.place(x, 2)).wealth = -1000.0f;
    }
    w.sim().params.malthus_rate = 20;
    w.sim().rng.state = seed;
    malthusian_correction(w.sim());
    for (int x = 1; x <= 10; ++x) {
      rich_lost += w.sim().world[x][1] == 0;
      poor_lost += w.sim().world[x][2] == 0;
    }
  }
  EXPECT_EQ(rich_lost + poor_lost, 80);
  EXPECT_GT(rich_lost, 20);
  EXPECT_GT(poor_lost, 20);
}

}  // namespace
}  // namespace kivra
