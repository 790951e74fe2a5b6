/*
 * Checks how a run starts: start_run seeds the generator, and create_first_population then places
 * the founders, gives them ids, slots, surrogate ancestors, ages and genes from the parameters,
 * keeps obstacles and replays the same way for the same seed. The tests chain seeded and
 * start_and_populate and then read the agent table, the world grid and the generator state
 * straight from the Simulation. The RunRefusal tests check that run_simulation rejects a bad
 * parameter with a message and leaves the grid, the generator and the agent table as they were.
 */
#include "engine/first_population.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/agent_table.h"
#include "engine/cycle_driver.h"
#include "engine/run_checks.h"
#include "engine/run_start.h"

namespace kivra {
namespace {

// With choose_seed set, start_run takes the run's seed from params.seed, so each test that goes
// through here draws the same numbers every time.
std::unique_ptr<Simulation> seeded(int seed) {
  auto sim = make_simulation();
  sim->params.choose_seed = true;
  sim->params.seed = seed;
  return sim;
}

// The order matters: start_run sets rng.state from the seed, as the seed test below checks, and
// the population's draws come after it.
void start_and_populate(Simulation& sim) {
  start_run(sim);
  create_first_population(sim);
}

// A founder with id k lives in slot k + 1 and its cell holds that slot number. With 7 founders,
// slots 2 to 8 are taken, so the first free slot is 9. Founder 3, for example, gets parents 100003
// and grandparents 110003 and 130003.
TEST(FirstPopulation, FoundersTakeIdsAndSlotsInOrderWithSurrogateAncestors) {
  auto sim = seeded(1);
  sim->params.ini_n_agents = 7;
  start_and_populate(*sim);
  for (int id = 1; id <= 7; ++id) {
    const TAgent& a = sim->agents[id + 1];
    EXPECT_EQ(a.id, id);
    EXPECT_EQ(sim->world[a.x][a.y], id + 1);
    EXPECT_EQ(a.p1, id + 100000);
    EXPECT_EQ(a.p2, id + 100000);
    EXPECT_EQ(a.gp1, id + 110000);
    EXPECT_EQ(a.gp3, id + 130000);
    EXPECT_GE(a.age, 1);
    EXPECT_LT(a.age, sim->params.age);
    EXPECT_GT(a.death_age, a.age);
    EXPECT_LE(a.death_age, sim->params.age + sim->params.age_std);
    EXPECT_GE(a.repro_age, sim->params.repro_age - sim->params.repro_std);
    EXPECT_LE(a.repro_age, sim->params.repro_age + sim->params.repro_std);
    // reproduced is set exactly when the drawn age has already reached the drawn reproduction age.
    EXPECT_EQ(a.reproduced, a.age >= a.repro_age);
    EXPECT_EQ(a.wealth, 0.0f);
  }
  EXPECT_EQ(find_free_slot(*sim), 9);
  EXPECT_EQ(sim->last_id, 7);
}

// At 100 % bold, both the strategy and the relatedness rows count 10. At 0 % vengefulness the
// count is 0. For grat and remb, the relatedness row is a byte copy of the strategy row.
TEST(FirstPopulation, TraitPercentagesOfZeroAndHundredGiveZeroAndTen) {
  auto sim = seeded(3);
  sim->params.bold = 100;
  sim->params.veng = 0;
  start_and_populate(*sim);
  // Slots 2 to 101 hold the hundred founders this test's parameters create.
  for (int s = 2; s <= 101; ++s) {
    const TAgent& a = sim->agents[s];
    EXPECT_EQ(trait_count(a, bold_str), 10);
    EXPECT_EQ(trait_count(a, bold_rel), 10);
    EXPECT_EQ(trait_count(a, veng_str), 0);
    EXPECT_EQ(std::memcmp(a.genes.rows[grat_rel], a.genes.rows[grat_str], kLoci), 0);
    EXPECT_EQ(std::memcmp(a.genes.rows[remb_rel], a.genes.rows[remb_str], kLoci), 0);
  }
}

// With die_after_repro, every founder starts younger than the reproduction age and has not
// reproduced. Its death age lies within age_std of that age, while params.age keeps the user's 60.
TEST(FirstPopulation, DyingAfterReproducingMakesTheReproductionAgeTheDeathAgeAndLeavesTheSetting) {
  auto sim = seeded(5);
  sim->params.die_after_repro = true;
  sim->params.age = 60;
  start_and_populate(*sim);
  EXPECT_EQ(sim->params.age, 60) << "the death age the user set stays for the runs that let agents die of age";
  const int repro_age = sim->params.repro_age;
  for (int s = 2; s <= 101; ++s) {
    EXPECT_LT(sim->agents[s].age, repro_age);
    EXPECT_LE(sim->agents[s].death_age, repro_age + sim->params.age_std);
    EXPECT_FALSE(sim->agents[s].reproduced);
  }
}

TEST(FirstPopulation, TheSameSeedPlacesTheSameAgentsWithTheSameGenes) {
  auto first = seeded(2024), second = seeded(2024);
  // The same obstacle in both worlds means placement has to step around it identically in each
  // run.
  first->world[3][3] = second->world[3][3] = 1;
  start_and_populate(*first);
  start_and_populate(*second);
  // Comparing the whole grid, the whole agent table and the generator state byte for byte proves
  // the two runs drew the same sequence.
  EXPECT_EQ(std::memcmp(first->world, second->world, sizeof first->world), 0);
  EXPECT_EQ(std::memcmp(first->agents, second->agents, sizeof first->agents), 0);
  EXPECT_EQ(first->rng.state, second->rng.state);
}

// The obstacle row y = 5 leaves 90 free cells on the 10 by 10 board, enough for 50 agents. A cell
// value above 1 is an agent.
TEST(FirstPopulation, ObstaclesStayAndNeverReceiveAnAgent) {
  auto sim = seeded(11);
  sim->params.w_width = sim->params.w_height = 10;
  sim->params.ini_n_agents = 50;
  for (int x = 1; x <= 10; ++x) sim->world[x][5] = 1;
  start_and_populate(*sim);
  for (int x = 1; x <= 10; ++x) EXPECT_EQ(sim->world[x][5], 1);
  int placed = 0;
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y) placed += sim->world[x][y] > 1;
  EXPECT_EQ(placed, 50);
}

// In both branches the recorded run.seed is the state the generator starts from. Only a chosen
// seed has to equal 4711, and params.seed is never overwritten.
TEST(FirstPopulation, TheRunRecordsItsSeedChosenOrFromTheClockSoTheSummaryCanReplayIt) {
  for (bool chosen : {true, false}) {
    auto sim = make_simulation();
    sim->params.choose_seed = chosen;
    sim->params.seed = 4711;
    start_run(*sim);
    EXPECT_EQ(static_cast<uint32_t>(sim->run.seed), sim->rng.state) << chosen;
    if (chosen) EXPECT_EQ(sim->run.seed, 4711);
    EXPECT_EQ(sim->params.seed, 4711) << "the seed chosen in the dialog stays";
  }
}

// Each case breaks one parameter. run_simulation must refuse with a message that contains the
// case's text, and it must not start, draw, clear the obstacle or write a founder into slot 2.
TEST(RunRefusal, NamesTheValueAndChangesNothing) {
  struct Case {
    void (*set)(TSimParams&);
    const char* says;
  } cases[] = {
      {[](TSimParams& p) { p.w_width = 3; }, "width"},
      {[](TSimParams& p) { p.w_height = -56; }, "-56"},
      {[](TSimParams& p) { p.age_std = -1; }, "deviation of the death age"},
      {[](TSimParams& p) { p.repro_std = -2; }, "deviation of the reproduction age"},
      {[](TSimParams& p) { p.age = 1; }, "death age must be at least 2"},
      {[](TSimParams& p) { p.v_vr = 5; }, "vision"},
      {[](TSimParams& p) { p.ini_n_agents = 485; }, "too few for 485"},
  };
  for (const Case& c : cases) {
    auto sim = seeded(1);
    // An obstacle placed before the attempt would vanish if the refused run cleared the grid.
    sim->world[1][1] = 1;
    c.set(sim->params);
    const uint32_t state = sim->rng.state;
    const RunOutcome outcome = run_simulation(*sim);
    EXPECT_EQ(outcome.end, RunEnd::refused);
    EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
    EXPECT_FALSE(sim->running);
    EXPECT_EQ(sim->rng.state, state);
    EXPECT_EQ(sim->world[1][1], 1);
    EXPECT_EQ(sim->agents[2].color_bv, 0);
  }
}

// A 4 by 4 world with 16 agents fills every cell, and that is still accepted. 485 agents is
// refused in the case above.
TEST(RunRefusal, AFullWorldWithoutObstaclesIsAccepted) {
  auto sim = seeded(1);
  sim->params.w_width = sim->params.w_height = 4;
  sim->params.ini_n_agents = 16;
  EXPECT_EQ(run_refusal(*sim), std::nullopt);
}

}  // namespace
}  // namespace kivra
