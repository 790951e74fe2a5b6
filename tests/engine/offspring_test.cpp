/*
 * These tests cover how an offspring is placed and born. place_offspring searches the rings around
 * the parent, drawing once per ring for where in the ring to start. When the rings run out it
 * draws random (x, y) pairs, and on a full world it gives up. The tests also cover how mutate
 * moves gene rows, what asexual and sexual births write into the child's slot, and when the
 * frontend hears of a birth. Each test builds a SmallWorld, fixes the generator state and then
 * checks the result, and often the number of draws, against a copy of the generator that replays
 * the expected sequence.
 */
#include "engine/offspring.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/neighbourhood.h"
#include "small_world.h"

namespace kivra {
namespace {

using testing::SmallWorld;

// Places an agent on every empty cell except the listed ones, so a test can leave exactly one free
// cell or none. Cells run from 1 to width and height inclusive.
void fill_except(SmallWorld& w, const std::vector<Cell>& keep_empty) {
  const TSimParams& p = w.sim().params;
  for (int x = 1; x <= p.w_width; ++x)
    for (int y = 1; y <= p.w_height; ++y) {
      bool keep = false;
      for (Cell c : keep_empty) keep = keep || (c.x == x && c.y == y);
      // The check for 0 skips cells that already hold an agent, such as the parent, so nothing is
      // placed twice.
      if (!keep && w.sim().world[x][y] == 0) w.place(x, y);
    }
}

// The drawn index picks the entry the search starts from. With (4,3) occupied and index 7, the
// search runs off the end of the list and wraps round to index 0, which is (2,2). For a parent at
// (1,1) in the default world, index 0 lands on (5,5) across the edge.
TEST(PlaceOffspring, SearchesTheFirstRingFromTheDrawnPlaceRoundTheRing) {
  // Ring 1 around (3, 3) lists (2,2) (2,4) (3,2) (3,4) (4,2) (4,4) (2,3) (4,3).
  struct Case {
    int parent_x, parent_y;
    std::vector<Cell> occupied;
    int drawn;
    Cell expected;
  } cases[] = {
      {3, 3, {}, 0, {2, 2}},
      {3, 3, {}, 5, {4, 4}},
      {3, 3, {}, 7, {4, 3}},
      {3, 3, {{4, 3}}, 7, {2, 2}},            // past the last entry comes the first
      {3, 3, {{4, 2}, {4, 4}}, 4, {2, 3}},    // occupied cells are passed over
      {1, 1, {}, 0, {5, 5}},                  // on a torus the cell may lie across the edge
  };
  for (const Case& c : cases) {
    SmallWorld w;
    w.place(c.parent_x, c.parent_y);
    for (Cell o : c.occupied) w.place(o.x, o.y);
    // The generator state fixes the single ring draw, so the expected cell follows from c.drawn.
    w.sim().rng.state = testing::state_drawing(8, c.drawn);
    const uint64_t before = w.sim().rng.draw_count;
    const PlacedCell got = place_offspring(w.sim(), c.parent_x, c.parent_y);
    ASSERT_TRUE(got.found);
    EXPECT_EQ(got.x, c.expected.x) << "drawn " << c.drawn;
    EXPECT_EQ(got.y, c.expected.y) << "drawn " << c.drawn;
    // Exactly one draw, because ring 1 always has an empty cell in these cases.
    EXPECT_EQ(w.sim().rng.draw_count - before, 1u);
  }
}

TEST(PlaceOffspring, GoesOnToTheNextRingWhenOneIsFull) {
  SmallWorld w(10, 10);
  w.place(5, 5);
  // The ring cells are copied out of the simulation's neighbour buffer before they are filled.
  ring(w.sim(), 5, 5, 1);
  std::vector<Cell> first_ring(w.sim().neighbours, w.sim().neighbours + w.sim().n_neighbours);
  for (Cell c : first_ring) w.place(c.x, c.y);
  const uint64_t before = w.sim().rng.draw_count;
  const PlacedCell got = place_offspring(w.sim(), 5, 5);
  ASSERT_TRUE(got.found);
  // The chosen cell is at Chebyshev distance 2, which means ring 2.
  EXPECT_EQ(std::max(std::abs(got.x - 5), std::abs(got.y - 5)), 2);
  EXPECT_EQ(w.sim().rng.draw_count - before, 2u);  // one draw per ring searched
}

TEST(PlaceOffspring, OnAFourWideWorldOnlyTheFirstRingIsSearchedBeforeTheRandomSearch) {
  // maxd is 1 on 4 x n worlds: the one empty cell, two steps away, is found
  // by random (x, y) pairs after the single ring draw.
  SmallWorld w(4, 8);
  w.place(2, 2);
  fill_except(w, {{2, 6}});
  w.sim().rng.state = 12345;
  // The copy starts from the same state and replays the expected draws: one ring draw, then random
  // pairs until (2,6) comes up. Equal final states show the search stops at the first hit and
  // draws nothing more.
  RandomSource replay = w.sim().rng;
  const PlacedCell got = place_offspring(w.sim(), 2, 2);
  ASSERT_TRUE(got.found);
  EXPECT_EQ(got.x, 2);
  EXPECT_EQ(got.y, 6);
  replay.random_int(8);
  int x, y;
  do {
    x = replay.random_int(101);
    y = replay.random_int(101);
  } while (x != 2 || y != 6);
  EXPECT_EQ(w.sim().rng.state, replay.state);
}

// With side 4 there is 1 ring draw per call, and with side 6 there are 2. Neither creator may
// change last_id or the agent count on a full world.
TEST(PlaceOffspring, AFullWorldGivesUpTheOffspringAfterTheRingDraws) {
  for (int side : {4, 6}) {
    SmallWorld w(side, side);
    fill_except(w, {});
    const int32_t last_id = w.sim().last_id;
    const int16_t n_agents = w.sim().run.n_agents;
    const uint64_t before = w.sim().rng.draw_count;
    EXPECT_EQ(create_offspring_asexual(w.sim(), 2), 0);
    EXPECT_EQ(create_offspring_sexual(w.sim(), 2, 3), 0);
    // One draw per ring (maxd = side / 2 - 1), nothing more, for each of the two.
    EXPECT_EQ(w.sim().rng.draw_count - before, 2u * (side / 2 - 1)) << side;
    EXPECT_EQ(w.sim().last_id, last_id);
    EXPECT_EQ(w.sim().run.n_agents, n_agents);
    // This is the first slot past those filled by the placed agents, which is where a birth would
    // have gone.
    EXPECT_FALSE(is_live(w.agent(side * side + 2)));
  }
}

// A state from which the next eight rows of `mutate` (a real, then an
// integer for a row that mutates) all go the same way at mutation_rate 1.
uint32_t state_mutating_all_rows(bool up) {
  // Tries seeds 0, 1, 2 and so on, replaying the draws mutate makes for each row, and returns the
  // first seed where every row moves the same way. The loop has no upper bound.
  RandomSource probe;
  for (uint32_t s = 0;; ++s) {
    probe.state = s;
    bool all = true;
    for (int row = 0; row < kGeneRows && all; ++row) {
      probe.random_real();
      all = (probe.random_int(101) <= 50) == up;
    }
    if (all) return s;
  }
}

// A row moves up by one or down by one, but a count of 10 cannot go up and a count of 0 cannot go
// down.
TEST(Mutate, MovesEachRowOneStepAndStopsAtTheBounds) {
  struct Case {
    bool up;
    int before, after;
  } cases[] = {{true, 10, 10}, {true, 0, 1}, {true, 5, 6}, {false, 0, 0}, {false, 10, 9}, {false, 5, 4}};
  for (const Case& c : cases) {
    SmallWorld w;
    const int s = w.place(1, 1);
    for (int row = 0; row < kGeneRows; ++row) w.set_trait(s, GeneRow(row), c.before);
    w.sim().run.mutation_rate = 1.0f;
    w.sim().rng.state = state_mutating_all_rows(c.up);
    mutate(w.sim(), s);
    for (int row = 0; row < kGeneRows; ++row)
      EXPECT_EQ(trait_count(w.agent(s), GeneRow(row)), c.after) << (c.up ? "up from " : "down from ") << c.before;
    // The colour must be recomputed from the new counts.
    EXPECT_EQ(w.agent(s).color_bv, trait_color(c.after, c.after));
  }
}

// With the pattern 1,0,1,0,…, moving up sets the lowest 0 (locus 1) and moving down clears the
// lowest 1 (locus 0).
TEST(Mutate, ChangesTheLowestLocusThatCanMove) {
  for (bool up : {true, false}) {
    SmallWorld w;
    const int s = w.place(1, 1);
    const uint8_t pattern[kLoci] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    for (auto& row : w.agent(s).genes.rows) std::copy_n(pattern, kLoci, row);
    w.sim().run.mutation_rate = 1.0f;
    w.sim().rng.state = state_mutating_all_rows(up);
    mutate(w.sim(), s);
    const int changed = up ? 1 : 0;
    for (const auto& row : w.agent(s).genes.rows) {
      EXPECT_EQ(row[changed], 1 - pattern[changed]);
      for (int i = 0; i < kLoci; ++i) {
        if (i != changed) {
          EXPECT_EQ(row[i], pattern[i]);
        }
      }
    }
  }
}

TEST(AsexualBirth, CopiesTheGenesAndRecordsTheParentTwice) {
  SmallWorld w;
  const int parent = w.place(3, 3, {3, 7, 2, 9});
  const int dead = w.place(1, 1);
  // The old agent's fields are left filled in, so the checks below show the child's slot is reset
  // rather than inherited.
  TAgent& old = w.agent(dead);
  old.wealth = 55.0f;
  old.n_pd_games = 12;
  old.partner_ids[0] = 4;
  old.reproduced = true;
  remove_agent(w.sim(), 1, 1);  // leaves the slot's fields behind
  // The count is lowered by hand to match the removal.
  w.sim().run.n_agents--;
  TAgent& p = w.agent(parent);
  p.p1 = 71;
  p.p2 = 72;
  // With no mutation and zero spreads, the child's genes equal the parent's and its ages equal the
  // means.
  w.sim().run.mutation_rate = 0.0f;
  w.sim().params.repro_std = 0;
  w.sim().params.age_std = 0;

  const int c = create_offspring_asexual(w.sim(), parent);
  ASSERT_EQ(c, dead);  // the lowest free slot is reused
  const TAgent& child = w.agent(c);
  EXPECT_EQ(std::max(std::abs(child.x - 3), std::abs(child.y - 3)), 1);
  EXPECT_EQ(w.sim().world[child.x][child.y], c);
  for (int row = 0; row < kGeneRows; ++row)
    EXPECT_EQ(trait_count(child, GeneRow(row)), trait_count(p, GeneRow(row)));
  EXPECT_EQ(child.color_bv, p.color_bv);
  EXPECT_EQ(child.color_rg, p.color_rg);
  // The child gets id 3, the next after the two placed agents, and last_id follows it.
  EXPECT_EQ(child.id, 3);
  EXPECT_EQ(w.sim().last_id, 3);
  EXPECT_EQ(child.p1, p.id);
  EXPECT_EQ(child.p2, p.id);
  // The grandparents come from the parent's p1 and p2. The single parent fills both sides, which
  // gives 71, 71, 72, 72.
  EXPECT_EQ(child.gp1, 71);
  EXPECT_EQ(child.gp2, 71);
  EXPECT_EQ(child.gp3, 72);
  EXPECT_EQ(child.gp4, 72);
  EXPECT_EQ(child.age, 1);
  EXPECT_EQ(child.repro_age, w.sim().params.repro_age);
  EXPECT_EQ(child.death_age, w.sim().params.age);
  EXPECT_FALSE(child.reproduced);
  EXPECT_EQ(child.wealth, 0.0f);
  EXPECT_EQ(child.n_pd_games, 0);
  EXPECT_EQ(child.partner_ids[0], 0);
  EXPECT_EQ(child.memory[0].payoffs[0], kNoPayoff);
  // The count covers the parent and the child.
  EXPECT_EQ(w.sim().run.n_agents, 2);
}

// The replay expects one ring draw, then one draw per row. A value above 50 switches which parent
// the row comes from, starting with a. So the rows hold only 0 or 10.
TEST(SexualBirth, TakesWholeRowsFromTheParentsInTheOrderOfTheDraws) {
  SmallWorld w;
  const int a = w.place(3, 3, {0, 0, 0, 0});
  const int b = w.place(5, 5, {10, 10, 10, 10});
  w.agent(a).p1 = 11;
  w.agent(a).p2 = 12;
  w.agent(b).p1 = 21;
  w.agent(b).p2 = 22;
  w.sim().run.mutation_rate = 0.0f;
  for (uint32_t seed : {1u, 77u, 4242u, 99999u}) {
    w.sim().rng.state = seed;
    RandomSource replay = w.sim().rng;
    replay.random_int(8);  // the first ring around a
    int expected[kGeneRows];
    bool from_a = true;
    for (int row = 0; row < kGeneRows; ++row) {
      if (replay.random_int(101) > 50) from_a = !from_a;
      expected[row] = from_a ? 0 : 10;
    }
    const int c = create_offspring_sexual(w.sim(), a, b);
    ASSERT_NE(c, 0);
    const TAgent& child = w.agent(c);
    EXPECT_LE(std::max(std::abs(child.x - 3), std::abs(child.y - 3)), 1);
    for (int row = 0; row < kGeneRows; ++row) EXPECT_EQ(trait_count(child, GeneRow(row)), expected[row]) << seed;
    EXPECT_EQ(child.p1, w.agent(a).id);
    EXPECT_EQ(child.p2, w.agent(b).id);
    EXPECT_EQ(child.gp1, 11);
    EXPECT_EQ(child.gp2, 21);
    EXPECT_EQ(child.gp3, 12);
    EXPECT_EQ(child.gp4, 22);
    // Removing the child keeps a's first ring free for the next seed.
    remove_agent(w.sim(), child.x, child.y);
  }
}

// Checks 300 children: repro_age stays within [2, 7], and death_age stays within [2, 26], where 26
// is 20 + 6. At least one death age below 14 (20 − 6) shows the low side is not cut off at mean
// minus spread.
TEST(RecordBirth, DrawsAgesWithinTheirBoundsAndTheDeathAgeIsCutOffAboveOnly) {
  SmallWorld w(10, 10);
  const int parent = w.place(5, 5);
  TSimParams& p = w.sim().params;
  p.repro_age = 4;
  p.repro_std = 3;
  p.age = 20;
  p.age_std = 6;
  w.sim().rng.state = 2024;
  int below_mean_minus_std = 0;
  for (int i = 0; i < 300; ++i) {
    const int c = create_offspring_asexual(w.sim(), parent);
    ASSERT_NE(c, 0);
    const TAgent& child = w.agent(c);
    EXPECT_GE(child.repro_age, 2);
    EXPECT_LE(child.repro_age, 7);
    EXPECT_GE(child.death_age, 2);
    EXPECT_LE(child.death_age, 26);
    if (child.death_age < 14) ++below_mean_minus_std;
    // Each child is removed so the parent's ring never fills.
    remove_agent(w.sim(), child.x, child.y);
  }
  EXPECT_GT(below_mean_minus_std, 0);
}

class Births final : public Frontend {
 public:
  // Records the slot and the agent count at each birth notice.
  void agent_born(const Simulation& sim, int slot) override {
    slots.push_back(slot);
    counted.push_back(sim.run.n_agents);
  }
  std::vector<int> slots, counted;
};

TEST(RecordBirth, TellsTheFrontendOfTheNewbornOnceItIsComplete) {
  SmallWorld w;
  Births births;
  w.sim().frontend = &births;
  const int parent = w.place(3, 3, {2, 4, 6, 8});
  const int c = create_offspring_asexual(w.sim(), parent);
  ASSERT_GT(c, 0);
  EXPECT_EQ(births.slots, std::vector<int>{c});
  // A count of 2 means the notice comes after the newborn was counted.
  EXPECT_EQ(births.counted, std::vector<int>{2}) << "the newborn already counts";
}

}  // namespace
}  // namespace kivra
