#include "app/batch/batch_frontend.h"

#include "app/batch/fd_output.h"
#include "app/batch/stop_signals.h"
#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/simulation.h"
#include "ui/world_geometry.h"

namespace kivra::batch {

void BatchFrontend::checkpoint_if_due(const Simulation& sim) {
  if (!checkpointing_.sim || !checkpoint_failure_.empty() || stopped_by_signal_) return;
  const int signal = caught_stop_signal();
  // Counted from the run's first cycle, so that a resumed run keeps the same moments.
  const bool due = checkpointing_.every > 0 && sim.cycle % checkpointing_.every == 0;
  if (!due && !signal) return;
  if (std::string why =
          save_checkpoint(sim, checkpointing_.path, checkpointing_.run_record, &checkpointing_.detailed_sum);
      !why.empty()) {
    checkpoint_failure_ = why;
    request_stop(*checkpointing_.sim);
  } else {
    last_checkpoint_cycle_ = sim.cycle;
    if (!signal) return;
    stopped_by_signal_ = signal;
    request_stop(*checkpointing_.sim);
  }
}

void BatchFrontend::cycle_ended(const Simulation& sim) {
  checkpoint_if_due(sim);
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

void BatchFrontend::run_ended(const Simulation&, RunEnd) {
  if (progress_) *progress_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
}

// Drawn at the cell size of a screen 768 pixels high, which a world window of
// the desktop program would have there.
void BatchFrontend::world_picture_due(const Simulation& sim) {
  const TSimParams& p = sim.params;
  pictures_.fit_to(ui::cell_size_for(ui::kScreenHeightWithoutDisplay, p.w_width, p.w_height), p);
  pictures_.save_world_picture(sim);
}

}  // namespace kivra::batch
