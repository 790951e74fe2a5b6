/*
 * Checks choose_target(sim, slot), which gives the cell an agent moves to, or off_board. The
 * random rule draws random_int(10) until the value lies in 1 to 8 and steps in that direction,
 * wrapping on a torus. The intentional rule draws a start index, examines the neighbours from
 * there, goes to the best expected payoff or steps away from the worst, and falls back to the
 * random rule. The tests preset rng.state so that chosen draws come next, and they compare targets
 * as "(x,y)" strings.
 */
#include "engine/movement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/neighbourhood.h"
#include "small_world.h"

namespace kivra {
namespace {

// Targets compare as strings, so a failure prints a readable cell.
std::string where(int x, int y) {
  std::string s = "(";
  s += std::to_string(x);
  s += ',';
  s += std::to_string(y);
  s += ')';
  return s;
}

// An off-board target ignores its coordinates.
std::string where(const Target& t) { return t.off_board ? "off the board" : where(t.x, t.y); }

const char* const kOff = "off the board";

// Directions: 1 up, 2 down, 3 left, 4 up-left, 5 down-left, 6 right, 7 up-right, 8 down-right,
// with y growing downwards. On a 4 by 4 torus, direction 4 from (1,1) wraps to (4,4). In a flat
// world, direction 3 from (1,1) leaves the board.
TEST(RandomRule, StepsInTheDrawnDirectionWrappingOnATorusAndStoppingAtAFlatEdge) {
  struct Case {
    int w, h;
    bool flat;
    int x0, y0, d;
    std::string target;
  } cases[] = {
      // The direction table from an inner cell.
      {5, 5, false, 3, 3, 1, where(3, 2)},
      {5, 5, false, 3, 3, 2, where(3, 4)},
      {5, 5, false, 3, 3, 3, where(2, 3)},
      {5, 5, false, 3, 3, 4, where(2, 2)},
      {5, 5, false, 3, 3, 5, where(2, 4)},
      {5, 5, false, 3, 3, 6, where(4, 3)},
      {5, 5, false, 3, 3, 7, where(4, 2)},
      {5, 5, false, 3, 3, 8, where(4, 4)},
      // The edges.
      {4, 4, false, 1, 1, 4, where(4, 4)},
      {4, 6, false, 4, 6, 8, where(1, 1)},
      {7, 4, false, 7, 2, 6, where(1, 2)},
      {5, 5, true, 1, 1, 3, kOff},
      {5, 5, true, 1, 1, 8, where(2, 2)},
      {5, 5, true, 5, 3, 7, kOff},
      {5, 6, true, 3, 6, 2, kOff},
      {5, 5, true, 3, 1, 1, kOff},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w(c.w, c.h, c.flat);
    w.sim().params.intentional = false;
    const int s = w.place(c.x0, c.y0);
    // The preset state makes the next random_int(10) the direction c.d.
    w.sim().rng.state = testing::state_drawing(10, c.d);
    EXPECT_EQ(where(choose_target(w.sim(), s)), c.target)
        << (c.flat ? "flat " : "torus ") << where(c.x0, c.y0) << " d " << c.d;
  }
}

// A state from which the next draws of random_int(n) are `values`, in order.
uint32_t state_drawing_in_turn(int n, const std::vector<int>& values) {
  // Tries the states from 0 upward and returns the first whose draws are all the given values. It
  // returns only once one is found.
  RandomSource probe;
  for (uint32_t s = 0;; ++s) {
    probe.state = s;
    bool all = true;
    for (int v : values) all = all && probe.random_int(n) == v;
    if (all) return s;
  }
}

// 0 and 9 are drawn but rejected. {9, 4} ends at direction 4, which is (2,2), after two draws.
TEST(RandomRule, DrawsAgainUntilTheDirectionLiesInOneToEight) {
  // From (3, 3): direction 4 is up and left, 8 down and right.
  struct Case {
    std::vector<int> draws;
    std::string target;
  } cases[] = {{{9, 4}, where(2, 2)}, {{0, 0, 8}, where(4, 4)}, {{9, 0, 9, 1}, where(3, 2)}};
  for (const Case& c : cases) {
    testing::SmallWorld w;
    w.sim().params.intentional = false;
    const int s = w.place(3, 3);
    w.sim().rng.state = state_drawing_in_turn(10, c.draws);
    const uint64_t before = w.sim().rng.draw_count;
    EXPECT_EQ(where(choose_target(w.sim(), s)), c.target) << c.draws.size() << " draws";
    // Every rejected draw still counts, so the count grows by the length of the list.
    EXPECT_EQ(w.sim().rng.draw_count - before, c.draws.size()) << "the accepted draw is the last";
  }
}

// A world for the intentional rule: the agent and its neighbours, each
// neighbour remembered with one payoff (or never met).
struct Neighbour {
  int x, y;
  // A neighbour with kNoPayoff is placed but never remembered.
  int payoff;  // kNoPayoff: never met
};

struct IntentionalCase {
  const char* what;
  int w, h;
  bool flat;
  bool t_best, av_worst;
  int x0, y0;
  std::vector<Neighbour> neighbours;
  std::string target;
};

// The world of a case, with the agent at (x0, y0) remembering each neighbour.
struct IntentionalWorld {
  std::unique_ptr<testing::SmallWorld> world;
  int slot;
  int n;  // the number of neighbouring cells

  // Places the agent and each neighbour and remembers one payoff for each neighbour it met. It
  // then lists the radius-one neighbourhood to learn n, which the start-index draw depends on.
  explicit IntentionalWorld(const IntentionalCase& c)
      : world(std::make_unique<testing::SmallWorld>(c.w, c.h, c.flat)) {
    Simulation& sim = world->sim();
    sim.params.intentional = true;
    sim.params.t_best = c.t_best;
    sim.params.av_worst = c.av_worst;
    slot = world->place(c.x0, c.y0);
    for (const Neighbour& nb : c.neighbours) {
      const int o = world->place(nb.x, nb.y);
      if (nb.payoff != kNoPayoff) remember(sim, slot, o, nb.payoff);
    }
    neighbourhood(sim, c.x0, c.y0, 1);
    n = sim.n_neighbours;
  }

  // The target when the examination starts at this index (1..n).
  Target target(int start_index) {
    // The start index is drawn with random_int(n + 1), as in the reference rule below, so
    // presetting that draw fixes where the examination begins.
    world->sim().rng.state = testing::state_drawing(n + 1, start_index);
    return choose_target(world->sim(), slot);
  }
};

// Example: from (5,5) the worst is at (6,4), to the right and above, so the agent steps left and
// down to (4,6). On a torus from (1,5), a worst at (10,5) lies across the edge, so the agent goes
// to (2,5).
TEST(IntentionalRule, GoesToTheBestOrStepsAwayFromTheWorst) {
  // Default payoffs: CC 3, DD 0, CD -3. Every start index gives the same answer here.
  const IntentionalCase cases[] = {
      {"away from (6,4)", 10, 10, false, false, true, 5, 5, {{6, 4, -3}}, where(4, 6)},
      {"away from the same column", 10, 10, false, false, true, 5, 5, {{5, 6, -3}}, where(5, 4)},
      {"torus, first column, worst across the edge", 10, 10, false, false, true, 1, 5, {{10, 5, -3}}, where(2, 5)},
      {"torus, first column, worst inside", 10, 10, false, false, true, 1, 5, {{2, 6, -3}}, where(10, 4)},
      {"torus, first column, worst in the same column", 10, 10, false, false, true, 1, 5, {{1, 6, -3}}, where(1, 4)},
      {"torus, last column, worst across the edge", 10, 10, false, false, true, 10, 5, {{1, 4, -3}}, where(9, 6)},
      {"torus, last column, worst inside", 10, 10, false, false, true, 10, 5, {{9, 5, -3}}, where(1, 5)},
      {"torus corner", 10, 8, false, false, true, 1, 1, {{10, 8, -3}}, where(2, 2)},
      {"flat, first column", 5, 5, true, false, true, 1, 3, {{2, 3, -3}}, kOff},
      {"flat, last row, worst in the same row", 5, 5, true, false, true, 3, 5, {{4, 5, -3}}, kOff},
      {"flat, inside", 5, 5, true, false, true, 3, 3, {{4, 4, -3}}, where(2, 2)},
      {"the best wins over the worst", 10, 10, false, true, true, 5, 5, {{6, 4, -3}, {4, 4, 3}}, where(4, 4)},
      {"the highest expectation is the best", 10, 10, false, true, false, 5, 5, {{6, 6, 3}, {4, 4, 5}}, where(4, 4)},
      {"the lowest expectation is the worst", 10, 10, false, false, true, 5, 5, {{6, 5, -3}, {4, 5, -7}},
       where(6, 5)},
      {"a flat edge with a best neighbour goes to it", 5, 5, true, true, true, 1, 3, {{2, 3, -3}, {1, 4, 3}},
       where(1, 4)},
  };
  for (const IntentionalCase& c : cases) {
    IntentionalWorld w(c);
    // The answer must not depend on where the examination starts.
    for (int i = 1; i <= w.n; ++i) EXPECT_EQ(where(w.target(i)), c.target) << c.what << ", start index " << i;
  }
}

// The best uses >=, so a later equal value wins, and the worst uses <, so the first one stays. A
// never-met partner is expected to give DD 0, which ties with the starting best value.
TEST(IntentionalRule, TiesForBestGoToTheLastExaminedAndForWorstToTheFirst) {
  // Neighbourhood order of (5,5): (6,6) (6,5) (6,4) (5,6) (5,4) (4,6) (4,5) (4,4).
  const std::vector<Neighbour> never_met = {{6, 5, kNoPayoff}, {5, 4, kNoPayoff}, {4, 5, kNoPayoff}};
  const std::vector<Neighbour> all_bad = {{6, 5, -3}, {5, 4, -3}, {4, 5, -3}};
  struct Case {
    bool best;
    int start;
    std::string target;
  } cases[] = {
      {true, 2, where(6, 5)},   // the starting cell, examined again last
      {true, 5, where(5, 4)},
      {true, 3, where(6, 5)},   // empty start: the last agent before it comes round
      {true, 1, where(4, 5)},   // (6,6) is empty; (4,5) is examined last of the three
      // The worst is the first examined; the agent steps away from it.
      {false, 2, where(4, 5)},
      {false, 3, where(5, 6)},
      {false, 7, where(6, 5)},
      {false, 8, where(4, 5)},
  };
  for (const Case& c : cases) {
    // Each case seeks only the best or only avoids the worst, never both.
    const IntentionalCase ic{"", 10, 10, false, c.best, !c.best, 5, 5, c.best ? never_met : all_bad, ""};
    EXPECT_EQ(where(IntentionalWorld(ic).target(c.start)), c.target)
        << (c.best ? "best" : "worst") << ", start index " << c.start;
  }
}

// The intentional rule as written, one examined cell after the other: the
// reference for the engine's, which keeps value and place of examination
// together and chooses without branches.
Target intentional_rule_as_written(Simulation& sim, int slot) {
  const TSimParams& p = sim.params;
  const int x0 = sim.agents[slot].x, y0 = sim.agents[slot].y;
  neighbourhood(sim, x0, y0, 1);
  const int n = sim.n_neighbours;
  int i;
  // Redraws until the start index lies in 1 to n, and every redraw uses the generator.
  do i = sim.rng.random_int(n + 1);
  while (i < 1 || i > n);
  // Both searches start at DD, so a best must be at least DD and a worst strictly below it.
  int best = -1, worst = -1, best_value = p.DD, worst_value = p.DD;
  // t runs to n inclusive, so the starting cell is examined first and again last. That is why a
  // tie at the start can win as the best.
  for (int t = 0; t <= n; ++t) {
    const int k = (i - 1 + t) % n;
    const Cell c = sim.neighbours[k];
    // Skips empty cells (0) and obstacles (1).
    if (sim.world[c.x][c.y] <= 1) continue;
    const int v = expected_payoff(sim, slot, c.x, c.y);
    if (p.t_best && v >= best_value) best = k, best_value = v;
    if (p.av_worst && v < worst_value) worst = k, worst_value = v;
  }
  // A best target, when there is one, wins over avoiding the worst.
  if (best >= 0) return {false, sim.neighbours[best].x, sim.neighbours[best].y};
  if (worst >= 0) {
    const Cell w = sim.neighbours[worst];
    // Per axis: an inner coordinate steps away from the worst or stays level with it. On an edge
    // of a flat world it returns 0, which means off the board, even when the worst is level with
    // it. On a torus edge, a worst across the wrap pushes inwards and a worst inside pushes across
    // the wrap.
    auto away = [&](int c0, int wc, int size) {
      if (c0 > 1 && c0 < size) return wc > c0 ? c0 - 1 : wc < c0 ? c0 + 1 : c0;
      if (p.flat) return 0;
      if (c0 == 1) return wc == 2 ? size : wc == size ? 2 : 1;
      return wc == 1 ? size - 1 : wc == size - 1 ? 1 : size;
    };
    const int tx = away(x0, w.x, p.w_width), ty = away(y0, w.y, p.w_height);
    if (tx == 0 || ty == 0) return {true, 0, 0};
    return {false, tx, ty};
  }
  // With no best and no worst, the random rule continues with the draws after the start index.
  return random_target(sim, x0, y0);
}

// 400 trials on a 5 by 4 board that alternate flat and torus and vary t_best, av_worst, DD from -1
// to 1, obstacles and remembered payoffs from -4 to 4. The engine must pick the reference's target
// and leave the generator in the same state.
TEST(IntentionalRule, ChoosesAsTheRuleReadsCellByCellInCrowdsOfMixedExpectations) {
  RandomSource dice;
  dice.state = 11;
  for (int trial = 0; trial < 400; ++trial) {
    const bool flat = trial % 2 == 1;
    testing::SmallWorld w(5, 4, flat);
    Simulation& sim = w.sim();
    sim.params.intentional = true;
    sim.params.t_best = trial % 3 != 0;
    sim.params.av_worst = trial % 5 != 0;
    sim.params.DD = static_cast<int8_t>(dice.random_int(3) - 1);
    const int me = w.place(1 + dice.random_int(5), 1 + dice.random_int(4));
    for (int x = 1; x <= 5; ++x)
      for (int y = 1; y <= 4; ++y) {
        // Skips the agent's own cell, and otherwise leaves about a third of the cells empty.
        if (sim.world[x][y] != 0 || dice.random_int(3) == 0) continue;
        if (dice.random_int(6) == 0) {
          sim.world[x][y] = 1;  // an obstacle
          continue;
        }
        const int o = w.place(x, y);
        for (int games = dice.random_int(4); games > 0; --games) remember(sim, me, o, dice.random_int(9) - 4);
      }
    const uint32_t state = dice.random_int(1 << 30);
    sim.rng.state = state;
    const Target reference = intentional_rule_as_written(sim, me);
    const uint32_t state_after = sim.rng.state;
    sim.rng.state = state;
    const Target engine = choose_target(sim, me);
    ASSERT_EQ(where(engine), where(reference)) << "trial " << trial;
    // The same state afterwards means the engine made exactly the reference's draws.
    ASSERT_EQ(sim.rng.state, state_after) << "the same draws, trial " << trial;
  }
}

// Each case leaves no neighbour to seek or avoid, so the target must be the random rule's.
TEST(IntentionalRule, WithNoOneToGoToOrAvoidTheRandomRuleDecides) {
  const IntentionalCase cases[] = {
      {"no neighbour", 10, 10, false, true, true, 5, 5, {}, ""},
      {"only a bad neighbour and no avoiding", 10, 10, false, true, false, 5, 5, {{6, 5, -3}}, ""},
      {"only good neighbours and no seeking", 10, 10, false, false, true, 5, 5, {{6, 5, 3}, {4, 4, 0}}, ""},
  };
  for (const IntentionalCase& c : cases) {
    IntentionalWorld w(c);
    const Target t = w.target(4);
    // The random rule takes the draws that follow the start index.
    Simulation& sim = w.world->sim();
    // From (5,5) n is 8, so the start index was random_int(9) drawing 4. Consuming that draw
    // leaves the generator where the random rule began.
    sim.rng.state = testing::state_drawing(9, 4);
    sim.rng.random_int(9);
    EXPECT_EQ(where(t), where(random_target(sim, 5, 5))) << c.what;
  }
}

// With ca_only, the random rule moves the agent even though intentional stays set. The same preset
// draw then means direction 6, which is (6,5), instead of the best neighbour (4,4).
TEST(IntentionalRule, WithOnlyTheCollectiveActionGameAgentsMoveAtRandomAndTheSettingStays) {
  const IntentionalCase c{"a best neighbour", 10, 10, false, true, true, 5, 5, {{4, 4, 5}}, ""};
  for (bool ca_only : {false, true}) {
    IntentionalWorld w(c);
    Simulation& sim = w.world->sim();
    sim.params.ca_only = ca_only;
    // A start index for the intentional rule and direction 6 (right) for the
    // random one both come from this draw.
    sim.rng.state = testing::state_drawing(10, 6);
    EXPECT_EQ(where(choose_target(sim, w.slot)), ca_only ? where(6, 5) : where(4, 4)) << ca_only;
    EXPECT_TRUE(sim.params.intentional);
  }
}

}  // namespace
}  // namespace kivra
