#include "ui/clear_world.h"

#include <cstring>

#include "ui/main_window.h"
#include "ui/saved_runs.h"
#include "ui/world_window.h"

namespace kivra::ui {

void clear_world(Simulation& sim, Windows& windows) {
  if (windows.main) windows.main->reset_progress();
  if (windows.world) {
    windows.world->picture().fill_black();
    windows.world->update();
  }
  std::memset(sim.world, 0, sizeof sim.world);
  // A saved run waiting to go on has lost its world: Run starts a new one.
  forget_saved_run(sim);
  // The agent shown there is no longer in the world.
  if (windows.agent_info) windows.agent_info->hide();
}

}  // namespace kivra::ui
