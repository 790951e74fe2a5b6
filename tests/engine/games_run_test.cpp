// Whole runs with both games: every cycle has Prisoner's Dilemma encounters and
// Collective Action decisions, and a seeded run replays exactly, whatever its
// frontend listens to.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/cycle_driver.h"
#include "engine/simulation.h"

namespace kivra {
namespace {

// The game counts of every cycle, as the end-of-cycle step left them.
class GameCounts : public Frontend {
 public:
  // Called once per cycle, since the test expects exactly kCycles entries. It records the game
  // counts that the end-of-cycle step left in the simulation.
  void cycle_ended(const Simulation& sim) override {
    pd_games.push_back(sim.last_pd_games);
    ca_games.push_back(sim.last_ca_games);
  }
  std::vector<int> pd_games, ca_games;
};

// Counts the encounters, moves, births and removals it hears of.
class EventCounts final : public GameCounts {
 public:
  // The overrides only count and never touch the simulation, so a run that hears every event must
  // still end in the same state.
  void encounter(const Simulation&, int, bool, int, bool) override { ++encounters; }
  void agent_moving(const Simulation&, int, int, int) override { ++moves; }
  void agent_born(const Simulation&, int) override { ++births; }
  void agent_removed(const Simulation&, int, int) override { ++removals; }
  long encounters = 0, moves = 0, births = 0, removals = 0;
};

constexpr int kCycles = 200;

// The fixed seed 424242 with choose_seed makes every call replay the same run. The simulation is
// returned so that its final state can be compared.
std::unique_ptr<Simulation> run_both_games(GameCounts& frontend) {
  auto sim = make_simulation();
  TSimParams& p = sim->params;
  p.n_cycles = kCycles;
  p.choose_seed = true;
  p.seed = 424242;
  sim->frontend = &frontend;
  const RunOutcome outcome = run_simulation(*sim);
  EXPECT_EQ(outcome.end, RunEnd::completed) << outcome.message;
  return sim;
}

// Compares every field of two agents: the scalar fields by value and the partner ids, memory and
// genes byte for byte.
bool same_agent(const TAgent& a, const TAgent& b) {
  return a.color_bv == b.color_bv && a.color_rg == b.color_rg && a.id == b.id && a.p1 == b.p1 && a.p2 == b.p2 &&
         a.gp1 == b.gp1 && a.gp2 == b.gp2 && a.gp3 == b.gp3 && a.gp4 == b.gp4 && a.n_pd_games == b.n_pd_games &&
         a.x == b.x && a.y == b.y && a.age == b.age && a.repro_age == b.repro_age && a.death_age == b.death_age &&
         a.wealth == b.wealth && a.reproduced == b.reproduced &&
         std::memcmp(a.partner_ids, b.partner_ids, sizeof a.partner_ids) == 0 &&
         std::memcmp(a.memory, b.memory, sizeof a.memory) == 0 &&
         std::memcmp(&a.genes, &b.genes, sizeof a.genes) == 0;
}

// Comparing draw_count as well as state also catches runs that drew a different number of times
// and still landed on the same state.
void expect_same_state(const Simulation& a, const Simulation& b) {
  EXPECT_EQ(a.rng.state, b.rng.state);
  EXPECT_EQ(a.rng.draw_count, b.rng.draw_count);
  EXPECT_EQ(std::memcmp(a.world, b.world, sizeof a.world), 0);
  int differing = 0;
  // Counts the slots that differ instead of stopping at the first one, so one failure reports the
  // whole extent.
  for (int s = kFirstSlot; s <= kLastSlot; ++s) differing += !same_agent(a.agents[s], b.agents[s]);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(a.last_id, b.last_id);
  EXPECT_EQ(a.society_wealth, b.society_wealth);
}

TEST(GamesRun, EveryCycleOfADefaultRunPlaysBothGames) {
  GameCounts counts;
  auto sim = run_both_games(counts);
  // ASSERT stops the test here, so the indexing below never reads past the recorded cycles.
  ASSERT_EQ(counts.pd_games.size(), static_cast<size_t>(kCycles));
  for (int k = 0; k < kCycles; ++k) {
    EXPECT_GT(counts.pd_games[k], 0) << "cycle " << k + 1;
    EXPECT_GT(counts.ca_games[k], 0) << "cycle " << k + 1;
  }
}

// Two runs with the plain counter must match each other. A third run with EventCounts proves the
// hooks fired, because each count is above zero, and it must still end in the same state with the
// same game counts.
TEST(GamesRun, ASeededRunReplaysExactlyWhateverItsFrontendListensTo) {
  GameCounts first_counts, second_counts;
  EventCounts events;
  auto first = run_both_games(first_counts);
  auto second = run_both_games(second_counts);
  auto heard = run_both_games(events);
  expect_same_state(*first, *second);
  EXPECT_EQ(first_counts.pd_games, second_counts.pd_games);
  EXPECT_EQ(first_counts.ca_games, second_counts.ca_games);
  EXPECT_GT(events.encounters, 0);
  EXPECT_GT(events.moves, 0);
  EXPECT_GT(events.births, 0);
  EXPECT_GT(events.removals, 0);
  expect_same_state(*first, *heard);
  EXPECT_EQ(first_counts.pd_games, events.pd_games);
}

}  // namespace
}  // namespace kivra
