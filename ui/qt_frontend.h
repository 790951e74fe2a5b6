#pragma once
// The engine's frontend on Qt: the model's events reach the windows (the
// world view shows them at the pace of the delay, the main window, the news
// and the history follow the run), and the waits let Qt process pending
// events, which is where the user's commands arrive during a run.

#include "engine/frontend.h"
#include "ui/windows.h"

namespace kivra::ui {

class DesktopServices;

class QtFrontend final : public Frontend {
 public:
  QtFrontend(Simulation& sim, Windows& windows, DesktopServices& services)
      : sim_(sim), windows_(windows), services_(services) {}

  void wait_ms(unsigned ms) override;
  void process_events() override;

  void run_started(const Simulation& sim) override;
  void run_resumed(const Simulation& sim) override;
  void first_population_created(const Simulation& sim) override;
  void pause_changed(const Simulation& sim) override;
  void cycle_ended(const Simulation& sim) override;
  void run_ended(const Simulation& sim, RunEnd end) override;

  void encounter(const Simulation& sim, int a, bool a_defected, int b, bool b_defected) override;
  void agent_moving(const Simulation& sim, int slot, int tx, int ty) override;
  void agent_stayed(const Simulation& sim, int slot, int tx, int ty) override;

  void agent_born(const Simulation& sim, int slot) override;
  void agent_removed(const Simulation& sim, int x, int y) override;
  void cell_changed(const Simulation& sim, int x, int y) override;
  void population_changed(const Simulation& sim) override;

  void cycle_statistics(const Simulation& sim, bool history_sampled) override;
  void world_picture_due(const Simulation& sim) override;

 private:
  Simulation& sim_;
  Windows& windows_;
  DesktopServices& services_;
};

}  // namespace kivra::ui
