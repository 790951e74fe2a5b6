#include "engine/movement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/neighbourhood.h"
#include "engine/world_drawing.h"
#include "small_world.h"

namespace kivra {
namespace {

std::string where(int x, int y) {
  std::string s = "(";
  s += std::to_string(x);
  s += ',';
  s += std::to_string(y);
  s += ')';
  return s;
}

std::string where(const Target& t) { return t.off_board ? "off the board" : where(t.x, t.y); }

const char* const kOff = "off the board";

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
    w.sim().rng.state = testing::state_drawing(10, c.d);
    EXPECT_EQ(where(choose_target(w.sim(), s)), c.target)
        << (c.flat ? "flat " : "torus ") << where(c.x0, c.y0) << " d " << c.d;
  }
}

TEST(RandomRule, DrawsAgainUntilTheDirectionLiesInOneToEight) {
  for (int rejected : {0, 9}) {
    testing::SmallWorld w;
    w.sim().params.intentional = false;
    const int s = w.place(3, 3);
    w.sim().rng.state = testing::state_drawing(10, rejected);
    RandomSource after = w.sim().rng;
    after.random_int(10);
    int d;
    do d = after.random_int(10);
    while (d < 1 || d > 8);
    const uint32_t redrawn = after.state;
    // The same world from the state where the accepted draw comes first.
    testing::SmallWorld v;
    v.sim().params.intentional = false;
    v.place(3, 3);
    v.sim().rng.state = testing::state_drawing(10, d);
    EXPECT_EQ(where(choose_target(w.sim(), s)), where(choose_target(v.sim(), s))) << "first draw " << rejected;
    EXPECT_EQ(w.sim().rng.state, redrawn);
  }
}

// A world for the intentional rule: the agent and its neighbours, each
// neighbour remembered with one payoff (or never met).
struct Neighbour {
  int x, y;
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
    world->sim().rng.state = testing::state_drawing(n + 1, start_index);
    return choose_target(world->sim(), slot);
  }
};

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
    for (int i = 1; i <= w.n; ++i) EXPECT_EQ(where(w.target(i)), c.target) << c.what << ", start index " << i;
  }
}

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
    const IntentionalCase ic{"", 10, 10, false, c.best, !c.best, 5, 5, c.best ? never_met : all_bad, ""};
    EXPECT_EQ(where(IntentionalWorld(ic).target(c.start)), c.target)
        << (c.best ? "best" : "worst") << ", start index " << c.start;
  }
}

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
    sim.rng.state = testing::state_drawing(9, 4);
    sim.rng.random_int(9);
    EXPECT_EQ(where(t), where(random_target(sim, 5, 5))) << c.what;
  }
}

// Records the glide in pixels, the discs drawn in cells and the waits.
class RecordingFrontend final : public Frontend {
 public:
  void wait_ms(unsigned ms) override { calls.push_back("wait " + std::to_string(ms)); }
  void draw_disc_at(int left, int top, int32_t color) override {
    calls.push_back("at " + std::to_string(left) + "," + std::to_string(top));
    colors.push_back(color);
  }
  void erase_disc_at(int left, int top) override {
    calls.push_back("erase " + std::to_string(left) + "," + std::to_string(top));
  }
  void draw_disc(int x, int y, int32_t) override { calls.push_back("disc " + where(x, y)); }
  void paint_obstacle(int x, int y) override { calls.push_back("obstacle " + where(x, y)); }
  void paint_empty(int x, int y) override { calls.push_back("empty " + where(x, y)); }
  std::vector<std::string> calls;
  std::vector<int32_t> colors;
};

std::string px(const char* what, int left, int top) {
  return std::string(what) + " " + std::to_string(left) + "," + std::to_string(top);
}

TEST(AnimateMove, AShortDelayJumpsThenRedrawsTheAgentsAroundTheOldCell) {
  for (int delay : {0, 5, 6, 9}) {
    testing::SmallWorld w(6, 6);
    RecordingFrontend screen;
    w.sim().frontend = &screen;
    w.sim().params.cell_size = 10;
    w.sim().params.delay = static_cast<int16_t>(delay);
    const int s = w.place(3, 3);
    w.place(2, 2);
    w.place(5, 5);  // two cells away: not repaired
    w.sim().world[4][3] = 1;
    animate_move(w.sim(), s, 3, 4);
    std::vector<std::string> expected = {px("erase", 23, 23), px("at", 23, 33), "disc (2,2)", "obstacle (4,3)"};
    if (delay > 5) expected.push_back("wait " + std::to_string(delay));
    // The move ends on the grid as it is about to be, whatever was repainted
    // during the wait.
    expected.push_back("empty (3,3)");
    expected.push_back("disc (3,4)");
    EXPECT_EQ(screen.calls, expected) << "delay " << delay;
  }
}

TEST(AnimateMove, GlidesOnePixelPerStepAlongEachChangingAxis) {
  struct Case {
    int delay;
    int tx, ty;
    int dx, dy;
    unsigned step_wait;
  } cases[] = {
      {20, 4, 4, 1, 1, 2},
      {25, 2, 3, -1, 0, 2},  // 2.5 rounds to 2
      {35, 3, 2, 0, -1, 4},  // 3.5 rounds to 4
  };
  for (const Case& c : cases) {
    testing::SmallWorld w(6, 6);
    RecordingFrontend screen;
    w.sim().frontend = &screen;
    w.sim().params.cell_size = 6;
    w.sim().params.delay = static_cast<int16_t>(c.delay);
    const int s = w.place(3, 3);
    animate_move(w.sim(), s, c.tx, c.ty);
    std::vector<std::string> expected;
    int left = cell_left(6, 3), top = cell_top(6, 3);
    for (int k = 0; k < 6; ++k) {
      expected.push_back(px("erase", left, top));
      left += c.dx;
      top += c.dy;
      expected.push_back(px("at", left, top));
      expected.push_back("wait " + std::to_string(c.step_wait));
    }
    expected.push_back("wait " + std::to_string(c.delay));
    expected.push_back("empty (3,3)");
    expected.push_back("disc " + where(c.tx, c.ty));
    EXPECT_EQ(screen.calls, expected) << "delay " << c.delay << " to " << where(c.tx, c.ty);
    EXPECT_EQ(left, cell_left(6, c.tx));
    EXPECT_EQ(top, cell_top(6, c.ty));
    for (int32_t color : screen.colors) EXPECT_EQ(color, w.agent(s).color_bv);
  }
}

TEST(AnimateMove, CrossingATorusEdgeGlidesOutOfTheWindowThenLandsOnTheTarget) {
  struct Case {
    int x0, y0, tx, ty;
    int dx, dy;
  } cases[] = {
      {5, 3, 1, 3, 1, 0},   // out on the right
      {1, 3, 5, 2, -1, -1}, // out on the left, moving up
      {2, 1, 2, 5, 0, -1},  // out at the top
  };
  for (const Case& c : cases) {
    testing::SmallWorld w(5, 5);
    RecordingFrontend screen;
    w.sim().frontend = &screen;
    w.sim().params.cell_size = 4;
    w.sim().params.delay = 10;
    const int s = w.place(c.x0, c.y0);
    animate_move(w.sim(), s, c.tx, c.ty);
    // Four steps take the disc wholly out of the 4-pixel cells; the fourth
    // lands on the target instead.
    std::vector<std::string> expected;
    int left = cell_left(4, c.x0), top = cell_top(4, c.y0);
    for (int k = 0; k < 4; ++k) {
      expected.push_back(px("erase", left, top));
      left += c.dx;
      top += c.dy;
      if (k < 3) {
        expected.push_back(px("at", left, top));
        expected.push_back("wait 1");
      }
    }
    expected.push_back(px("at", cell_left(4, c.tx), cell_top(4, c.ty)));
    expected.push_back("wait 10");
    expected.push_back("empty " + where(c.x0, c.y0));
    expected.push_back("disc " + where(c.tx, c.ty));
    EXPECT_EQ(screen.calls, expected) << where(c.x0, c.y0) << " to " << where(c.tx, c.ty);
  }
}

}  // namespace
}  // namespace kivra
