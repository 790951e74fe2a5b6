// The engine's share of a study: the runs of a sweep of the default world
// (an empty settings file, as kivra-batch reads it), played in this process
// one after the other with the seeds the sweep gives them, each step timed
// apart. bench/study_bench.sh compares the sum of the cycles with the wall
// time of kivra-batch doing the same study: the rest is the runner's.
//
//   kivra-study-runs RUNS CYCLES FIRST_SEED
//
// Prints the seconds spent making the simulation (once, as a study's job
// does) and resetting it for each run, applying the settings,
// starting the runs (the reset of the state and the first population) and
// playing their cycles, summed over the runs; the processor seconds of the
// cycles too, which other programs' load on the machine disturbs less than
// the wall time; and the size of one run's
// simulation state (allocated once by make_simulation; a run allocates
// nothing more), which each concurrent run of a study holds.

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/cycle_driver.h"
#include "engine/first_population.h"
#include "engine/run_start.h"
#include "engine/simulation.h"
#include "settings/ini_file.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"
#include "settings/start_up.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double processor_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kivra-study-runs RUNS CYCLES FIRST_SEED\n");
    return 2;
  }
  const long runs = std::atol(argv[1]);
  const int cycles = std::atoi(argv[2]);
  const long first_seed = std::atol(argv[3]);
  Clock::duration resetting{}, applying{}, starting{}, playing{};
  double playing_processor = 0;
  long cycles_played = 0;
  const auto made = Clock::now();
  const auto sim = kivra::make_simulation();
  const Clock::duration making = Clock::now() - made;
  for (long r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    kivra::reset_simulation(*sim);
    auto t1 = Clock::now();
    // What kivra-batch does with an empty settings file in a sweep: the
    // defaults, the cycles of the command line, a summary line per run.
    kivra::IniFile ini;
    ini.set_value("general", "n_cycles", std::to_string(cycles));
    ini.set_value("general", "save_summary", "1");
    kivra::read_settings(ini, sim->params);
    kivra::OptionsModel dialog;
    kivra::apply_settings_at_start_up(*sim, dialog, '.');
    sim->params.choose_seed = true;
    sim->params.seed = static_cast<int32_t>(first_seed + r);
    sim->params.save_summary = false;  // no file: only the engine's work is timed
    auto t2 = Clock::now();
    kivra::start_run(*sim);
    kivra::create_first_population(*sim);
    auto t3 = Clock::now();
    const double p3 = processor_seconds();
    for (int k = 1; k <= sim->params.n_cycles; ++k) {
      sim->cycle = k;
      ++cycles_played;
      if (kivra::play_cycle(*sim) != kivra::CycleEnd::go_on) break;
    }
    playing_processor += processor_seconds() - p3;
    auto t4 = Clock::now();
    resetting += t1 - t0;
    applying += t2 - t1;
    starting += t3 - t2;
    playing += t4 - t3;
  }
  std::printf("runs %ld, cycles played %ld\n", runs, cycles_played);
  std::printf("making the simulation %8.3f s\n", seconds(making));
  std::printf("resetting it per run %9.3f s\n", seconds(resetting));
  std::printf("applying settings    %9.3f s\n", seconds(applying));
  std::printf("starting runs        %9.3f s\n", seconds(starting));
  std::printf("playing cycles       %9.3f s\n", seconds(playing));
  std::printf("playing cycles (processor) %9.3f s\n", playing_processor);
  std::printf("simulation state     %9.2f MiB\n", static_cast<double>(sizeof(kivra::Simulation)) / (1 << 20));
  return 0;
}
