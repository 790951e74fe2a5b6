#pragma once
// One run from start to end, and the commands that steer it.

#include <string>

#include "engine/simulation.h"

namespace kivra {

struct RunOutcome {
  RunEnd end;
  std::string message;  // why a run was refused or what failed
};

// The whole run: start, cycles, end. The frontend hears of every step; user
// commands arrive through it at the waits, while it shows an event, and once
// at the end of each cycle.
RunOutcome run_simulation(Simulation& sim);

// How one cycle ended; run_simulation plays them one after the other.
enum class CycleEnd { go_on, stopped, died_out };

// One cycle of a started run (cycle already set): the turns, the statistics,
// reproduction, correction and deaths. Benchmarks step a run with it.
CycleEnd play_cycle(Simulation& sim);

// Fills turn_order with every live agent once, by residue classes of the slot
// number from a random first class; returns how many it listed.
int build_turn_order(Simulation& sim);

void toggle_pause(Simulation& sim);
void request_stop(Simulation& sim);

// Lets pending user events through the simulation's frontend until at least
// ms milliseconds have passed: the pause loop's wait, and the desktop's
// drawing delays, which a frontend placed in front of the desktop's sees too.
void wait_ms(Simulation& sim, unsigned ms);

}  // namespace kivra
