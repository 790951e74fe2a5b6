#include "study/headless_frontend.h"

#include "drawing/world_geometry.h"
#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/simulation.h"

namespace kivra::study {

void HeadlessFrontend::checkpoint_if_due(const Simulation& sim) {
  if (!checkpointing_.sim || !checkpoint_failure_.empty() || stopped_on_request_) return;
  const bool stop = checkpointing_.stop && checkpointing_.stop->stops_runs();
  // Counted from the run's first cycle, so that a resumed run keeps the same moments.
  const bool due = checkpointing_.every > 0 && sim.cycle % checkpointing_.every == 0;
  if (!due && !stop) return;
  if (std::string why =
          save_checkpoint(sim, checkpointing_.path, checkpointing_.run_record, &checkpointing_.detailed_sum);
      !why.empty()) {
    checkpoint_failure_ = why;
    request_stop(*checkpointing_.sim);
  } else {
    last_checkpoint_cycle_ = sim.cycle;
    if (!stop) return;
    stopped_on_request_ = true;
    request_stop(*checkpointing_.sim);
  }
}

void HeadlessFrontend::cycle_ended(const Simulation& sim) {
  if (cycle_told_) {
    const auto now = std::chrono::steady_clock::now();
    if (now - cycle_last_told_ >= cycle_told_every_) {
      cycle_last_told_ = now;
      cycle_told_(sim.cycle);
    }
  }
  checkpoint_if_due(sim);
}

// Drawn at the cell size of a screen 768 pixels high, which a world window of
// the desktop program would have there.
void HeadlessFrontend::world_picture_due(const Simulation& sim) {
  const TSimParams& p = sim.params;
  pictures_.fit_to(drawing::cell_size_for(drawing::kScreenHeightWithoutDisplay, p.w_width, p.w_height), p);
  pictures_.save_world_picture(sim);
}

}  // namespace kivra::study
