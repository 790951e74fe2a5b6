#include "app/batch/batch_frontend.h"

#include "engine/simulation.h"
#include "ui/world_geometry.h"

namespace kivra::batch {

void BatchFrontend::cycle_ended(const Simulation& sim) {
  if (cycle_lines_)
    *cycle_lines_ << "cycle " << sim.cycle << "\tagents " << sim.run.n_agents << "\tPD games "
                  << sim.last_pd_games << "\tCA decisions " << sim.last_ca_games << "\n";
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
