#include "engine/cycle_driver.h"

#include "engine/agent_turn.h"
#include "engine/ageing_and_death.h"
#include "engine/first_population.h"
#include "engine/malthusian_correction.h"
#include "engine/reproduction.h"
#include "engine/run_checks.h"
#include "engine/run_start.h"
#include "engine/cycle_statistics.h"
#include "engine/detailed_table.h"
#include "engine/run_summary.h"
#include "engine/table_error.h"

namespace kivra {

namespace {

RunEnd play_cycles(Simulation& sim);

}  // namespace

// Every agent listed at the start of the cycle takes a turn, then the
// statistics and the population dynamics.
CycleEnd play_cycle(Simulation& sim) {
  const int turns = build_turn_order(sim);
  for (int t = 1; t <= turns; ++t) {
    sim.turn = static_cast<int16_t>(t);
    agent_turn(sim);
    if (sim.stop_requested) return CycleEnd::stopped;
    while (sim.paused && !sim.stop_requested) wait_ms(sim, 100);
  }
  end_of_cycle(sim);
  reproduce(sim);
  if (sim.run.n_agents > sim.run.malthus_limit) malthusian_correction(sim);
  if (sim.run.n_agents <= 2) return CycleEnd::died_out;
  if (!sim.params.die_after_repro) {
    deaths_by_age(sim);
    // Everybody may die of age in one cycle; a next cycle would have no one to
    // share the pool with or to average over.
    if (sim.run.n_agents == 0) return CycleEnd::died_out;
  }
  sim.frontend->cycle_ended(sim);
  sim.frontend->process_events();
  return CycleEnd::go_on;
}

namespace {

RunEnd play_cycles(Simulation& sim) {
  for (int32_t k = 1; k <= sim.params.n_cycles; ++k) {
    sim.cycle = k;
    switch (play_cycle(sim)) {
      case CycleEnd::go_on: break;
      case CycleEnd::stopped: return RunEnd::stopped;
      case CycleEnd::died_out: return RunEnd::died_out;
    }
  }
  return RunEnd::completed;
}

// The program goes back to idle; the agents and the grid keep the last state
// so that the user can inspect them.
void return_to_idle(Simulation& sim, RunEnd end) {
  sim.obstacle_mode = false;
  sim.new_agent_mode = false;
  sim.running = false;
  sim.stop_requested = false;
  sim.paused = false;
  sim.frontend->run_ended(sim, end);
}

}  // namespace

RunOutcome run_simulation(Simulation& sim) {
  if (auto refusal = run_refusal(sim)) return {RunEnd::refused, *refusal};
  try {
    start_run(sim);
    create_first_population(sim);
    RunEnd end = play_cycles(sim);
    // A stop asked for after the last turn still counts as a stop.
    if (sim.stop_requested) end = RunEnd::stopped;
    close_detailed_table(sim);
    if (end != RunEnd::stopped) append_run_summary(sim);
    return_to_idle(sim, end);
    return {end, ""};
  } catch (const TableError& e) {
    abandon_detailed_table(sim);
    return_to_idle(sim, RunEnd::io_error);
    return {RunEnd::io_error, e.what()};
  }
}

int build_turn_order(Simulation& sim) {
  int r;
  do r = sim.rng.random_int(22);
  while (r < 1 || r > 20);
  int c = r + 1;  // the first residue class, 2..21
  const int last = last_live_slot_bound(sim);
  const int wanted = sim.run.n_agents;
  int count = 0;
  // Twenty classes hold every slot once; stop early when all agents are listed.
  for (int classes = 0; classes < 20 && count < wanted; ++classes) {
    for (int k = c; k <= last; k += 20) {
      if (is_live(sim.agents[k]) && count < kMaxAgents) sim.turn_order[count++] = static_cast<int16_t>(k);
    }
    c = c == 21 ? 2 : c + 1;
  }
  return count;
}

void toggle_pause(Simulation& sim) {
  sim.paused = !sim.paused;
  sim.frontend->pause_changed(sim);
}

void request_stop(Simulation& sim) { sim.stop_requested = true; }

void wait_ms(Simulation& sim, unsigned ms) { sim.frontend->wait_ms(ms); }

}  // namespace kivra
