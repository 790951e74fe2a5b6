#pragma once
// What the engine tells the world around it: the events of the model as they
// happen, and the points where a run lets the user's commands in. The engine
// calls these at fixed points of a run and never knows which windows exist;
// whether and how an event is shown (the world drawn, an encounter lit, a move
// glided, the pacing delays) is the frontend's business. Every method does
// nothing by default, so the headless frontend is simply the base class, and
// a test overrides only what it watches.
//
// A frontend may let pending user commands through while it shows an event
// (the desktop does during its drawing delays); they act on the model there,
// between turns, as they do at the waits. No event draws a random number.

namespace kivra {

struct Simulation;

// How a run ended.
enum class RunEnd {
  completed,  // every cycle ran
  died_out,   // the population fell to 2 or fewer agents
  stopped,    // the user asked it to stop
  refused,    // the parameters could not make a run; nothing changed
  io_error,   // an output table failed; what was flushed stays on disk
};

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Letting the user in. wait_ms processes pending user commands, at least
  // once, until at least ms milliseconds have passed (a paused run waits here
  // in slices of 100 ms); process_events processes them once (at the end of
  // every cycle).
  virtual void wait_ms(unsigned /*ms*/) {}
  virtual void process_events() {}

  // The run: started (the counters reset, the seed fixed, the history empty),
  // its first population complete, paused or resumed, a cycle over, ended.
  virtual void run_started(const Simulation&) {}
  // A run loaded from a checkpoint goes on (the counters, the history and the
  // world are those the checkpoint holds).
  virtual void run_resumed(const Simulation&) {}
  virtual void first_population_created(const Simulation&) {}
  virtual void pause_changed(const Simulation&) {}
  virtual void cycle_ended(const Simulation&) {}
  virtual void run_ended(const Simulation&, RunEnd) {}

  // A turn. An encounter, once both agents are paid and remember it. A move
  // about to happen: the agent still stands on its old cell. A move that did
  // not happen because the target was taken while the move was being shown
  // (the user's obstacle or new agent keeps the cell; the agent stays).
  virtual void encounter(const Simulation&, int /*a*/, bool /*a_defected*/, int /*b*/, bool /*b_defected*/) {}
  virtual void agent_moving(const Simulation&, int /*slot*/, int /*tx*/, int /*ty*/) {}
  virtual void agent_stayed(const Simulation&, int /*slot*/, int /*tx*/, int /*ty*/) {}

  // The world. A newborn on its cell; an agent gone from (x, y); a cell the
  // user changed by hand (an obstacle set or cleared, an agent placed); the
  // population counted after reproduction, a Malthusian correction and the
  // deaths by age.
  virtual void agent_born(const Simulation&, int /*slot*/) {}
  virtual void agent_removed(const Simulation&, int /*x*/, int /*y*/) {}
  virtual void cell_changed(const Simulation&, int /*x*/, int /*y*/) {}
  virtual void population_changed(const Simulation&) {}

  // The statistics of a cycle are taken (its fitness groups formed, and a
  // history sample added when history_sampled); a picture of the world is due.
  virtual void cycle_statistics(const Simulation&, bool /*history_sampled*/) {}
  virtual void world_picture_due(const Simulation&) {}
};

// Shows nothing and never waits: what tests use by default.
class HeadlessFrontend final : public Frontend {};

}  // namespace kivra
