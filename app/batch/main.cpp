// kivra-batch: runs a simulation without any window.

#include <CLI/CLI.hpp>
#include <cstdio>

#include "engine/cycle_driver.h"
#include "engine/simulation.h"

namespace {

// Prints one line per cycle: cycle, agents, Prisoner's Dilemma games and
// Collective Action decisions of that cycle.
class CycleLines final : public kivra::Frontend {
 public:
  void cycle_ended(const kivra::Simulation& sim) override {
    std::printf("cycle %d\tagents %d\tPD games %d\tCA decisions %d\n", sim.cycle, sim.params.n_agents,
                sim.last_pd_games, sim.last_ca_games);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"kivra-batch: runs a Kivra simulation without windows"};
  int cycles = -1;
  long long seed = -1;
  bool cycle_lines = false;
  app.add_option("--cycles", cycles, "number of cycles of the run");
  app.add_option("--seed", seed, "seed of the random source");
  app.add_flag("--cycle-lines", cycle_lines, "print one line per cycle");
  CLI11_PARSE(app, argc, argv);

  auto sim = kivra::make_simulation();
  CycleLines lines;
  if (cycle_lines) sim->frontend = &lines;
  if (cycles >= 0) sim->params.n_cycles = cycles;
  if (seed >= 0) {
    sim->params.choose_seed = true;
    sim->params.seed = static_cast<int32_t>(seed);
  }
  const kivra::RunOutcome outcome = kivra::run_simulation(*sim);
  if (outcome.end == kivra::RunEnd::refused) {
    std::fprintf(stderr, "%s\n", outcome.message.c_str());
    return 2;
  }
  if (outcome.end == kivra::RunEnd::io_error) {
    std::fprintf(stderr, "%s\n", outcome.message.c_str());
    return 1;
  }
  std::printf("cycles %d\tagents %d\tseed %d\n", sim->cycle, sim->params.n_agents, sim->params.seed);
  return 0;
}
