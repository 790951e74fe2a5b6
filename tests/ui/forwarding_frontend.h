#pragma once
// A frontend that hands every call on to another one: a test puts it between
// the engine and the desktop's frontend and overrides what it wants to watch
// or to act on, while the windows still see everything the run does. The
// desktop's world view waits through the simulation's frontend, so the waits
// it makes while it shows an event pass this one too.

#include "engine/frontend.h"
#include "engine/simulation.h"

namespace kivra::ui::testing {

class ForwardingFrontend : public Frontend {
 public:
  explicit ForwardingFrontend(Frontend& inner) : inner_(inner) {}

  void wait_ms(unsigned ms) override { inner_.wait_ms(ms); }
  void process_events() override { inner_.process_events(); }

  void run_started(const Simulation& sim) override { inner_.run_started(sim); }
  void first_population_created(const Simulation& sim) override { inner_.first_population_created(sim); }
  void pause_changed(const Simulation& sim) override { inner_.pause_changed(sim); }
  void cycle_ended(const Simulation& sim) override { inner_.cycle_ended(sim); }
  void run_ended(const Simulation& sim, RunEnd end) override { inner_.run_ended(sim, end); }

  void encounter(const Simulation& sim, int a, bool a_defected, int b, bool b_defected) override {
    inner_.encounter(sim, a, a_defected, b, b_defected);
  }
  void agent_moving(const Simulation& sim, int slot, int tx, int ty) override { inner_.agent_moving(sim, slot, tx, ty); }
  void agent_stayed(const Simulation& sim, int slot, int tx, int ty) override { inner_.agent_stayed(sim, slot, tx, ty); }

  void agent_born(const Simulation& sim, int slot) override { inner_.agent_born(sim, slot); }
  void agent_removed(const Simulation& sim, int x, int y) override { inner_.agent_removed(sim, x, y); }
  void cell_changed(const Simulation& sim, int x, int y) override { inner_.cell_changed(sim, x, y); }
  void population_changed(const Simulation& sim) override { inner_.population_changed(sim); }

  void cycle_statistics(const Simulation& sim, bool history_sampled) override {
    inner_.cycle_statistics(sim, history_sampled);
  }
  void world_picture_due(const Simulation& sim) override { inner_.world_picture_due(sim); }

 protected:
  Frontend& inner() { return inner_; }

 private:
  Frontend& inner_;
};

}  // namespace kivra::ui::testing
