#pragma once
// One run from start to end, and the commands that steer it.

#include <string>

#include "engine/simulation.h"

namespace kivra {

struct RunOutcome {
  RunEnd end;
  std::string message;  // why a run was refused or what failed
  bool started = true;  // false: refused, or its tables could not be opened
  // The summary file's whole text, when the run wrote it into a folder of its
  // own (OutputPlace::own_folder); "" otherwise.
  std::string own_summary{};
};

// The cycles the run has completed, as News shows them: the cycle under way
// counts once its end (its statistics) has been reached. One number for one
// moment, in every window and file name.
int32_t cycles_completed(const Simulation& sim);

// The whole run: start, cycles, end. The frontend hears of every step; user
// commands arrive through it at the waits, while it shows an event, and once
// at the end of each cycle.
RunOutcome run_simulation(Simulation& sim);

// Goes on with a run loaded from a checkpoint (load_checkpoint): the rest of
// the cycle it was paused in, if it was, then its remaining cycles, and ends
// it as run_simulation does. Refused unless the simulation holds a run saved
// between cycles or paused between turns.
RunOutcome continue_run(Simulation& sim);

// How one cycle ended; run_simulation plays them one after the other.
enum class CycleEnd { go_on, stopped, died_out };

// One cycle of a started run (cycle already set): the turns, the statistics,
// reproduction, correction and deaths. Benchmarks step a run with it.
CycleEnd play_cycle(Simulation& sim);
// The turns first_turn..turn_count of the cycle under way, then its end.
CycleEnd play_rest_of_cycle(Simulation& sim, int first_turn);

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
