/*
 * Tests how build_turn_order orders live slots by a drawn class, and how run_simulation drives a
 * run through the Frontend callbacks: pausing, waiting, stopping and ending. PauseThenStop stands
 * in for the user, toggling the pause and requesting the stop from inside those callbacks. The
 * last two tests check that a run, or a simulation in reused memory, starts byte for byte like a
 * new one.
 */
#include "engine/cycle_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/agent_table.h"
#include "small_world.h"

namespace kivra {
namespace {

// Seeds the generator through state_drawing so that build_turn_order begins at first_class;
// returns only the first n entries of turn_order, n being its return value.
std::vector<int> turn_order_from_class(testing::SmallWorld& w, int first_class) {
  w.sim().rng.state = testing::state_drawing(22, first_class - 1);
  const int n = build_turn_order(w.sim());
  return std::vector<int>(w.sim().turn_order, w.sim().turn_order + n);
}

// In the fourth case, with 21 live slots 2 to 22, slot 22 comes right after slot 2, so the two
// share a class and the order within a class goes by ascending slot.
TEST(TurnOrder, ClassesFollowCyclicallyFromTheDrawnOneWithSlotsAscendingWithin) {
  struct Case {
    int live_slots, first_class;
    std::vector<int> order;
  } cases[] = {
      {7, 21, {2, 3, 4, 5, 6, 7, 8}},
      {7, 7, {7, 8, 2, 3, 4, 5, 6}},
      {11, 5, {5, 6, 7, 8, 9, 10, 11, 12, 2, 3, 4}},
      {21, 3, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 2, 22}},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w(10, 10);
    for (int i = 0; i < c.live_slots; ++i) w.place(1 + i % 10, 1 + i / 10);
    EXPECT_EQ(turn_order_from_class(w, c.first_class), c.order) << "first class " << c.first_class;
  }
}

// A drawn 0 is not a valid class, so at least one more draw must follow it.
TEST(TurnOrder, DrawsTheFirstClassUntilItLiesInOneToTwenty) {
  testing::SmallWorld w;
  w.place(1, 1);
  w.sim().rng.state = testing::state_drawing(22, 0);  // 0 is redrawn
  const uint64_t before = w.sim().rng.draw_count;
  build_turn_order(w.sim());
  EXPECT_GE(w.sim().rng.draw_count - before, 2u);
}

// Sixteen agents placed on a 4 x 4 world take slots 2 to 17; the test checks that the highest of
// them still appears in the turn order and is visited by for_each_live_agent.
TEST(TurnOrder, AFullWorldListsTheAgentInTheSlotAfterTheLastCell) {
  testing::SmallWorld w(4, 4);
  for (int i = 0; i < 16; ++i) w.place(1 + i % 4, 1 + i / 4);
  ASSERT_TRUE(is_live(w.agent(17)));
  std::vector<int> order = turn_order_from_class(w, 2);
  ASSERT_EQ(order.size(), 16u);
  EXPECT_NE(std::find(order.begin(), order.end(), 17), order.end());
  int visited = 0;
  for_each_live_agent(w.sim(), [&](int) { ++visited; });
  EXPECT_EQ(visited, 16);
}

// Plays the user: pauses at the end of one cycle and asks for a stop at the
// first wait of the pause.
class PauseThenStop final : public Frontend {
 public:
  // pause_after_cycle is compared with sim.cycle, so a value that no cycle reaches means it never
  // pauses.
  explicit PauseThenStop(Simulation& sim, int pause_after_cycle) : sim_(sim), cycle_(pause_after_cycle) {}
  void cycle_ended(const Simulation& sim) override {
    if (sim.cycle == cycle_) toggle_pause(sim_);
  }
  void pause_changed(const Simulation& sim) override { pause_notes.push_back(sim.paused); }
  // Each wait during the pause requests a stop at once, so the first wait is the last one this
  // frontend sees.
  void wait_ms(unsigned ms) override {
    waits.push_back(ms);
    request_stop(sim_);
  }
  void run_started(const Simulation&) override { ++starts; }
  void run_ended(const Simulation& sim, RunEnd end) override {
    ended_running = sim.running;
    ends.push_back(end);
  }

  std::vector<bool> pause_notes;
  std::vector<unsigned> waits;
  int starts = 0;
  std::vector<RunEnd> ends;
  bool ended_running = true;

 private:
  Simulation& sim_;
  int cycle_;
};

// Pausing after cycle 2 and stopping at the first 100 ms wait leaves the run in cycle 3 at turn 2.
// The pause note is recorded once, with paused true, and the pause and stop flags are both cleared
// by the end.
TEST(CycleDriver, AStopAskedForWhilePausedLetsOneMoreAgentPlay) {
  auto sim = make_simulation();
  sim->params.choose_seed = true;
  sim->params.seed = 9;
  PauseThenStop user(*sim, 2);
  sim->frontend = &user;
  const RunOutcome outcome = run_simulation(*sim);
  EXPECT_EQ(outcome.end, RunEnd::stopped);
  EXPECT_EQ(sim->cycle, 3);
  EXPECT_EQ(sim->turn, 2);  // the pause held after turn 1; turn 2 played before the stop
  EXPECT_EQ(user.waits, std::vector<unsigned>{100});
  EXPECT_EQ(user.pause_notes, std::vector<bool>{true});
  EXPECT_FALSE(sim->paused);
  EXPECT_FALSE(sim->stop_requested);
  EXPECT_EQ(user.starts, 1);
  EXPECT_EQ(user.ends, std::vector<RunEnd>{RunEnd::stopped});
  EXPECT_FALSE(user.ended_running);
}

// With n_cycles 0 the 100 initial agents are still created in slots 2 to 101, and the run ends as
// completed in cycle 0.
TEST(CycleDriver, ZeroCyclesCreatesThePopulationAndEnds) {
  auto sim = make_simulation();
  sim->params.n_cycles = 0;
  PauseThenStop user(*sim, -1);
  sim->frontend = &user;
  const RunOutcome outcome = run_simulation(*sim);
  EXPECT_EQ(outcome.end, RunEnd::completed);
  EXPECT_EQ(sim->cycle, 0);
  EXPECT_TRUE(is_live(sim->agents[101]));
  EXPECT_FALSE(sim->running);
  EXPECT_EQ(sim->run.n_agents, 100) << "after the run the count is still that of the live agents";
  EXPECT_EQ(user.ends, std::vector<RunEnd>{RunEnd::completed});
}

// A run's start clears only the slots taken since the table was last cleared
// whole; a simulation that ran before must start its next run as a new one
// would: every slot clear, and the run the same draw for draw.
TEST(CycleDriver, ARunAfterAnotherStartsFromSlotsAsClearAsANewSimulations) {
  // The first run uses 150 agents so that it takes slots beyond the second run's smaller initial
  // population. memcmp compares whole TAgent bytes, padding included, against cleared_agent and
  // against the fresh simulation.
  auto used = make_simulation(), fresh = make_simulation();
  for (Simulation* sim : {used.get(), fresh.get()}) {
    sim->params.show_world = false;
    sim->params.choose_seed = true;
    sim->params.n_cycles = 40;
  }
  used->params.seed = 99;
  used->params.ini_n_agents = used->run.n_agents = 150;
  ASSERT_EQ(run_simulation(*used).end, RunEnd::completed);
  ASSERT_GT(used->slot_high_water, 151) << "the first run took slots beyond the next one's first population";
  used->params.ini_n_agents = used->run.n_agents = fresh->params.ini_n_agents;
  used->params.seed = fresh->params.seed = 7;
  used->params.n_cycles = fresh->params.n_cycles = 0;
  run_simulation(*used);
  run_simulation(*fresh);
  const TAgent& cleared = cleared_agent();
  for (int s = kFirstSlot + used->params.ini_n_agents; s <= kLastSlot; ++s)
    ASSERT_EQ(std::memcmp(&used->agents[s], &cleared, sizeof cleared), 0) << "slot " << s;
  for (int s = kFirstSlot; s < kFirstSlot + used->params.ini_n_agents; ++s)
    ASSERT_EQ(std::memcmp(&used->agents[s], &fresh->agents[s], sizeof(TAgent)), 0) << "slot " << s;
}

// A thread's next simulation takes the block of the one it deleted last; it
// must start as a simulation in new memory would, whatever the last one left.
TEST(CycleDriver, ASimulationMadeWhereAnotherRanStartsClear) {
  auto used = make_simulation();
  used->params.show_world = false;
  used->params.choose_seed = true;
  used->params.seed = 99;
  used->params.n_cycles = 40;
  used->params.ini_n_agents = used->run.n_agents = 150;
  ASSERT_EQ(run_simulation(*used).end, RunEnd::completed);
  // The address is kept only to confirm that make_simulation receives the same block again after
  // reset.
  const void* block = used.get();
  used.reset();
  auto next = make_simulation();
  ASSERT_EQ(static_cast<const void*>(next.get()), block) << "the block was not taken again";
  const TAgent& cleared = cleared_agent();
  for (int s = kFirstSlot; s <= kLastSlot; ++s)
    ASSERT_EQ(std::memcmp(&next->agents[s], &cleared, sizeof cleared), 0) << "slot " << s;
  for (const auto& column : next->world)
    for (int32_t cell : column) ASSERT_EQ(cell, 0);
  // kFirstSlot - 1 means no slot has been taken yet.
  EXPECT_EQ(next->slot_high_water, kFirstSlot - 1);
  EXPECT_EQ(next->cycle, 0);
}

}  // namespace
}  // namespace kivra
