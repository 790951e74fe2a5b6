#include "engine/user_edits.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/agent_table.h"
#include "small_world.h"

namespace kivra {
namespace {

using testing::SmallWorld;

// The cells the frontend heard had changed, with what each then held, as
// "obstacle 2,3", "empty 2,3", "agent 2,3".
class ChangedCells final : public Frontend {
 public:
  void cell_changed(const Simulation& sim, int x, int y) override {
    const int32_t v = sim.world[x][y];
    drawn.push_back(std::string(v == 0 ? "empty " : v == 1 ? "obstacle " : "agent ") + std::to_string(x) + "," +
                    std::to_string(y));
  }
  std::vector<std::string> drawn;
};

using CellSet = std::set<std::pair<int, int>>;

// The cells of the 5 x 5 world whose value differs between two grids.
CellSet changed_cells(const Simulation& before, const Simulation& after) {
  CellSet changed;
  for (int x = 1; x <= 5; ++x)
    for (int y = 1; y <= 5; ++y)
      if (before.world[x][y] != after.world[x][y]) changed.insert({x, y});
  return changed;
}

TEST(ToggleObstacle, EmptyAndObstacleSwapAndAnAgentStays) {
  SmallWorld w;
  Simulation& sim = w.sim();
  ChangedCells view;
  sim.frontend = &view;
  const int slot = w.place(3, 3);
  sim.world[2][2] = 1;

  toggle_obstacle(sim, 1, 1);
  toggle_obstacle(sim, 2, 2);
  toggle_obstacle(sim, 3, 3);
  EXPECT_EQ(sim.world[1][1], 1);
  EXPECT_EQ(sim.world[2][2], 0);
  EXPECT_EQ(sim.world[3][3], slot);
  EXPECT_EQ(view.drawn, (std::vector<std::string>{"obstacle 1,1", "empty 2,2"}));
  sim.frontend = &sim.headless;
}

TEST(ToggleObstacleOutline, TogglesEachOutlineCellOnceAndNeverTheInside) {
  struct Case {
    int x0, y0, x1, y1;
    CellSet toggled;
  };
  const CellSet rectangle{{2, 2}, {3, 2}, {4, 2}, {2, 5}, {3, 5}, {4, 5}, {2, 3}, {2, 4}, {4, 3}, {4, 4}};
  const Case cases[] = {
      {2, 2, 4, 5, rectangle},
      {4, 5, 2, 2, rectangle},  // dragged up and to the left
      {4, 2, 2, 5, rectangle},  // dragged down and to the left
      {3, 3, 3, 3, {{3, 3}}},   // a click without moving
      {1, 4, 5, 4, {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}}},  // one row: no cell twice
      {2, 1, 2, 3, {{2, 1}, {2, 2}, {2, 3}}},                  // one column
      {1, 1, 2, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},          // no inside at all
  };
  for (const Case& c : cases) {
    SmallWorld before, after;
    // Some obstacles already stand, so a toggle both adds and removes.
    for (Simulation* s : {&before.sim(), &after.sim()}) s->world[2][2] = s->world[3][4] = 1;
    toggle_obstacle_outline(after.sim(), c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(changed_cells(before.sim(), after.sim()), c.toggled)
        << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1 << "," << c.y1 << ")";
    for (const auto& [x, y] : c.toggled) EXPECT_EQ(after.sim().world[x][y], 1 - before.sim().world[x][y]);
  }
}

TEST(ToggleObstacleOutline, LeavesAnAgentOnTheOutlineWhereItIs) {
  SmallWorld w;
  const int slot = w.place(3, 2);
  toggle_obstacle_outline(w.sim(), 2, 2, 4, 4);
  EXPECT_EQ(w.sim().world[3][2], slot);
  EXPECT_EQ(w.sim().world[2][2], 1);
  EXPECT_EQ(w.sim().world[4][2], 1);
  EXPECT_EQ(w.sim().world[3][3], 0);
}

class PlaceNewAgent : public ::testing::Test {
 protected:
  PlaceNewAgent() {
    TSimParams& p = sim().params;
    p.repro_age = 25;
    p.repro_std = 5;
    p.age = 60;
    p.age_std = 10;
    sim().rng.state = 12345;
  }
  Simulation& sim() { return w_.sim(); }

  SmallWorld w_;
};

TEST_F(PlaceNewAgent, AllChoicesAtThreeInASlotThatHeldAnAgentBefore) {
  // Slot 2 held an agent with a full memory, wealth and genes; it died.
  const int old = w_.place(1, 1, {10, 10, 10, 10});
  TAgent& dead = sim().agents[old];
  dead.wealth = 42.5f;
  dead.n_pd_games = 17;
  dead.age = 30;
  dead.reproduced = true;
  dead.partner_ids[0] = 9;
  dead.memory[0].payoffs[0] = 5;
  dead.memory[0].cycles[0] = 12;
  remove_agent(sim(), 1, 1);
  sim().run.n_agents = 4;
  sim().last_id = 20;

  ChangedCells view;
  sim().frontend = &view;
  const int s = place_new_agent(sim(), 4, 2, {3, 3, 3, 3});
  sim().frontend = &sim().headless;

  ASSERT_EQ(s, old) << "the lowest free slot";
  const TAgent& a = sim().agents[s];
  EXPECT_EQ(sim().world[4][2], s);
  EXPECT_EQ(a.x, 4);
  EXPECT_EQ(a.y, 2);
  EXPECT_EQ(a.id, 21);
  EXPECT_EQ(a.p1, 100021);
  EXPECT_EQ(a.p2, 100021);
  EXPECT_EQ(a.gp1, 110021);
  EXPECT_EQ(a.gp2, 110021);
  EXPECT_EQ(a.gp3, 130021);
  EXPECT_EQ(a.gp4, 130021);
  EXPECT_EQ(a.age, 1);
  EXPECT_FALSE(a.reproduced);
  EXPECT_EQ(a.wealth, 0.0f);
  EXPECT_EQ(a.n_pd_games, 0);
  for (int32_t id : a.partner_ids) EXPECT_EQ(id, 0);
  for (const TMemoryEntry& m : a.memory) {
    for (int i = 0; i < kMemoryDepth; ++i) {
      EXPECT_EQ(m.cycles[i], 0);
      EXPECT_EQ(m.payoffs[i], kNoPayoff);
    }
  }
  for (int row = 0; row < kGeneRows; ++row) {
    EXPECT_EQ(trait_count(a, static_cast<GeneRow>(row)), 3) << row;
    for (int i = 0; i < kLoci; ++i) EXPECT_EQ(a.genes.rows[row][i], i < 3 ? 1 : 0) << row << " " << i;
  }
  EXPECT_EQ(a.color_bv, trait_color(3, 3));
  EXPECT_EQ(a.color_rg, trait_color(3, 3));
  EXPECT_GE(a.repro_age, 20);
  EXPECT_LE(a.repro_age, 30);
  EXPECT_GT(a.death_age, a.repro_age);
  EXPECT_LE(a.death_age, 70);
  EXPECT_EQ(sim().run.n_agents, 5);
  EXPECT_EQ(view.drawn, std::vector<std::string>{"agent 4,2"});
}

TEST_F(PlaceNewAgent, EachTraitSetsBothItsRows) {
  const int s = place_new_agent(sim(), 2, 2, {1, 4, 7, 10});
  ASSERT_GT(s, 0);
  const TAgent& a = sim().agents[s];
  const std::pair<GeneRow, int> expected[] = {{bold_rel, 1}, {bold_str, 1}, {veng_rel, 4}, {veng_str, 4},
                                              {grat_rel, 7}, {grat_str, 7}, {remb_rel, 10}, {remb_str, 10}};
  for (const auto& [row, v] : expected) EXPECT_EQ(trait_count(a, row), v) << row;
  EXPECT_EQ(a.color_bv, trait_color(1, 4));
  EXPECT_EQ(a.color_rg, trait_color(10, 7));
}

TEST_F(PlaceNewAgent, AnOccupiedCellOrAnObstacleTakesNoAgentAndNoDraw) {
  const int slot = w_.place(2, 2);
  sim().world[3][3] = 1;
  const uint32_t state = sim().rng.state;
  const int n = sim().run.n_agents;
  EXPECT_EQ(place_new_agent(sim(), 2, 2, {3, 3, 3, 3}), 0);
  EXPECT_EQ(place_new_agent(sim(), 3, 3, {3, 3, 3, 3}), 0);
  EXPECT_EQ(sim().world[2][2], slot);
  EXPECT_EQ(sim().world[3][3], 1);
  EXPECT_EQ(sim().rng.state, state);
  EXPECT_EQ(sim().run.n_agents, n);
  EXPECT_FALSE(is_live(sim().agents[slot + 1]));
}

// A run whose agents die right after reproducing has set age to repro_age:
// with a small age_std the drawn reproduction age can reach age + age_std,
// above which no death age may lie. The draw must still end.
TEST_F(PlaceNewAgent, DeathAgeDrawEndsWhenTheReproductionAgeReachesItsUpperBound) {
  TSimParams& p = sim().params;
  p.die_after_repro = true;
  p.repro_age = 25;
  p.repro_std = 5;
  p.age = 25;  // as the start of such a run leaves it
  p.age_std = 1;
  const int highest = p.age + p.age_std;
  int crowded = 0;  // placements where no death age lies above the reproduction age
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    sim().rng.state = seed;
    const int s = place_new_agent(sim(), 3, 3, {});
    ASSERT_GT(s, 0);
    const TAgent& a = sim().agents[s];
    EXPECT_LE(a.death_age, highest) << seed;
    if (a.repro_age >= highest) {
      ++crowded;
      EXPECT_EQ(a.death_age, highest) << seed;
    } else {
      EXPECT_GT(a.death_age, a.repro_age) << seed;
    }
    remove_agent(sim(), 3, 3);
  }
  EXPECT_GT(crowded, 0) << "no seed reached the case";
}

}  // namespace
}  // namespace kivra
