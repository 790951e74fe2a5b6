// A whole headless run with the default settings: the population must evolve
// (births, deaths by age, Malthusian corrections) and a seeded run must replay.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "engine/cycle_driver.h"
#include "engine/simulation.h"

namespace kivra {
namespace {

// Notes the population after every step that changes it, cycle by cycle.
class PopulationLog final : public Frontend {
 public:
  void population_changed(const Simulation& sim) override { steps[sim.cycle].push_back(sim.run.n_agents); }
  void cycle_ended(const Simulation& sim) override { at_cycle_end.push_back(sim.run.n_agents); }

  // Per cycle: after reproduction, after the correction (when there was
  // one) and after the deaths by age.
  std::map<int, std::vector<int>> steps;
  std::vector<int> at_cycle_end;
};

struct RunRecord {
  RunOutcome outcome;
  PopulationLog log;
  int32_t last_id = 0;
  int malthus_limit = 0;
  TCycleStats last_stats{};
  std::vector<int32_t> world;
  std::vector<float> wealth;

  int corrections() const {
    int n = 0;
    for (const auto& [cycle, after] : log.steps) n += after.size() == 3;
    return n;
  }
  int cycles_with_deaths_by_age() const {
    int n = 0;
    for (const auto& [cycle, after] : log.steps) n += after.size() >= 2 && after.back() < after[after.size() - 2];
    return n;
  }
};

// The default settings, a chosen seed, nothing drawn; malthus_max as given,
// with the limit the options dialog would derive from it.
void run_seeded(RunRecord& r, int32_t seed, int malthus_max = 50) {
  auto sim = make_simulation();
  TSimParams& p = sim->params;
  p.n_cycles = 1000;
  p.choose_seed = true;
  p.seed = seed;
  p.malthus_max = static_cast<int8_t>(malthus_max);
  sim->run.malthus_limit = static_cast<int16_t>(std::rint(malthus_max * p.w_width * p.w_height / 100.0));
  sim->frontend = &r.log;
  r.outcome = run_simulation(*sim);
  r.last_id = sim->last_id;
  r.malthus_limit = sim->run.malthus_limit;
  r.last_stats = sim->cycle_stats;
  for (int x = 1; x <= p.w_width; ++x)
    for (int y = 1; y <= p.w_height; ++y) r.world.push_back(sim->world[x][y]);
  for_each_live_agent(*sim, [&](int s) { r.wealth.push_back(sim->agents[s].wealth); });
}

int cycles_within(const RunRecord& r) {
  int n = 0;
  for (int agents : r.log.at_cycle_end) n += agents >= 3 && agents <= r.malthus_limit;
  return n;
}

TEST(PopulationRun, ADefaultRunOfAThousandCyclesEvolves) {
  RunRecord r;
  run_seeded(r, 20240611);
  EXPECT_EQ(r.outcome.end, RunEnd::completed) << r.outcome.message;
  EXPECT_GT(r.last_id, 1000);  // far more births than the hundred founders
  EXPECT_GT(r.cycles_with_deaths_by_age(), 100);
  ASSERT_EQ(r.log.at_cycle_end.size(), 1000u);
  EXPECT_GE(cycles_within(r), 900);
  EXPECT_GT(r.last_stats.st_wealt, 0.0f);
}

TEST(PopulationRun, ACrowdedWorldIsThinnedByMalthusianCorrections) {
  // The offspring rule holds a default population near its initial 100, far
  // below the default limit of 242; a limit of 97 is met often.
  RunRecord r;
  run_seeded(r, 20240611, 20);
  ASSERT_EQ(r.malthus_limit, 97);
  EXPECT_EQ(r.outcome.end, RunEnd::completed) << r.outcome.message;
  EXPECT_GT(r.corrections(), 5);
  EXPECT_GT(r.cycles_with_deaths_by_age(), 100);
  EXPECT_GE(cycles_within(r), 900);
  // A correction removes a fifth of the agents, whatever the limit.
  for (const auto& [cycle, after] : r.log.steps) {
    if (after.size() != 3) continue;
    EXPECT_GT(after[0], 97) << "cycle " << cycle;
    EXPECT_EQ(after[1], after[0] - static_cast<int>(std::rint(after[0] * 0.2))) << "cycle " << cycle;
  }
}

TEST(PopulationRun, ASeededRunReplaysExactly) {
  RunRecord first, second, other;
  run_seeded(first, 77);
  run_seeded(second, 77);
  run_seeded(other, 78);
  EXPECT_EQ(first.log.at_cycle_end, second.log.at_cycle_end);
  EXPECT_EQ(first.log.steps, second.log.steps);
  EXPECT_EQ(first.last_id, second.last_id);
  EXPECT_EQ(first.world, second.world);
  EXPECT_EQ(first.wealth, second.wealth);
  EXPECT_EQ(std::memcmp(&first.last_stats, &second.last_stats, sizeof(TCycleStats)), 0);
  EXPECT_NE(first.log.at_cycle_end, other.log.at_cycle_end);
}

}  // namespace
}  // namespace kivra
