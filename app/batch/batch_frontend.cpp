#include "app/batch/batch_frontend.h"

#include <string>

#include "app/batch/fd_output.h"
#include "engine/simulation.h"

namespace kivra::batch {

void BatchFrontend::cycle_ended(const Simulation& sim) {
  HeadlessFrontend::cycle_ended(sim);
  if (cycle_lines_) {
    *cycle_lines_ << "cycle " << sim.cycle << "\tagents " << sim.run.n_agents << "\tPD games "
                  << sim.last_pd_games << "\tCA decisions " << sim.last_ca_games << "\n"
                  << std::flush;  // whoever watches the lines sees each cycle as it ends
    if (reader_went_away(*cycle_lines_)) {
      // A reader that has seen enough (`| head`) stops the lines, not the run.
      if (notes_)
        *notes_ << "kivra-batch: standard output was closed (its reader went away): the cycle lines end before "
                << "that of cycle " << sim.cycle << ", and the run goes on\n";
      told_reader_went_away(*cycle_lines_);
      cycle_lines_ = nullptr;
    }
  }
  if (progress_) {
    // A few updates a second are enough for a person watching.
    const auto now = std::chrono::steady_clock::now();
    if (now - last_progress_ < std::chrono::milliseconds(200)) return;
    last_progress_ = now;
    *progress_ << "\rcycle " << sim.cycle << " of " << sim.params.n_cycles << ", " << sim.run.n_agents
               << " agents   " << std::flush;
  }
}

void BatchFrontend::run_ended(const Simulation& sim, RunEnd end) {
  HeadlessFrontend::run_ended(sim, end);
  if (progress_) *progress_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
}

}  // namespace kivra::batch
