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

// Every agent listed at the start of the cycle takes a turn, then the
// statistics and the population dynamics.
CycleEnd play_cycle(Simulation& sim) {
  sim.place = RunPlace::elsewhere;
  sim.turn_count = static_cast<int16_t>(build_turn_order(sim));
  return play_rest_of_cycle(sim, 1);
}

CycleEnd play_rest_of_cycle(Simulation& sim, int first_turn) {
  const int turns = sim.turn_count;
  for (int t = first_turn; t <= turns; ++t) {
    sim.turn = static_cast<int16_t>(t);
    agent_turn(sim);
    if (sim.stop_requested) return CycleEnd::stopped;
    if (sim.paused) {
      // Only here, between two turns, may a paused run be saved.
      sim.place = RunPlace::paused_between_turns;
      while (sim.paused && !sim.stop_requested) wait_ms(sim, 100);
      sim.place = RunPlace::elsewhere;
    }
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
  sim.place = RunPlace::between_cycles;
  sim.frontend->cycle_ended(sim);
  sim.frontend->process_events();
  return CycleEnd::go_on;
}

namespace {

RunEnd play_cycles(Simulation& sim, int32_t first_cycle) {
  for (int32_t k = first_cycle; k <= sim.params.n_cycles; ++k) {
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
  sim.place = RunPlace::elsewhere;
  sim.frontend->run_ended(sim, end);
}

// Plays the run's cycles from wherever `play` takes it and ends the run: the
// detailed table closed, the summary line appended unless stopped.
template <class Play>
RunOutcome play_to_the_end(Simulation& sim, Play&& play) {
  try {
    RunEnd end = play();
    // A stop asked for after the last turn still counts as a stop.
    if (sim.stop_requested) end = RunEnd::stopped;
    close_detailed_table(sim);
    std::string own_summary;
    if (end != RunEnd::stopped) own_summary = append_run_summary(sim);
    return_to_idle(sim, end);
    return {end, "", true, std::move(own_summary)};
  } catch (const TableError& e) {
    abandon_detailed_table(sim);
    return_to_idle(sim, RunEnd::io_error);
    return {RunEnd::io_error, e.what()};
  }
}

}  // namespace

RunOutcome run_simulation(Simulation& sim) {
  if (auto refusal = run_refusal(sim)) return {RunEnd::refused, *refusal, false};
  bool started = false;
  RunOutcome outcome = play_to_the_end(sim, [&] {
    start_run(sim);  // opens the detailed table
    started = true;
    create_first_population(sim);
    return play_cycles(sim, 1);
  });
  outcome.started = started;
  return outcome;
}

int32_t cycles_completed(const Simulation& sim) {
  if (sim.cycle_stats.cycle == sim.cycle) return sim.cycle;
  return sim.cycle > 0 ? sim.cycle - 1 : 0;
}

RunOutcome continue_run(Simulation& sim) {
  if (sim.place != RunPlace::between_cycles && sim.place != RunPlace::paused_between_turns)
    return {RunEnd::refused, "There is no saved run to continue.", false};
  sim.running = true;
  sim.paused = false;
  sim.stop_requested = false;
  sim.frontend->run_resumed(sim);
  return play_to_the_end(sim, [&] {
    if (sim.place == RunPlace::paused_between_turns) {
      sim.place = RunPlace::elsewhere;
      switch (play_rest_of_cycle(sim, sim.turn + 1)) {
        case CycleEnd::go_on: break;
        case CycleEnd::stopped: return RunEnd::stopped;
        case CycleEnd::died_out: return RunEnd::died_out;
      }
    }
    return play_cycles(sim, sim.cycle + 1);
  });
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
