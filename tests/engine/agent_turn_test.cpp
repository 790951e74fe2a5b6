/*
 * Checks agent_turn, in which one agent draws a direction. Depending on what stands on the target
 * cell, it then moves there, plays a Prisoner's Dilemma with the agent on it, or stays, and the
 * turn is counted in pd_games and ca_games. take_turn sets the turn order and the generator so
 * that a chosen slot acts next and draws a chosen direction. UserDuringTheMove listens to the
 * agent_moving and agent_stayed callbacks and can write into the grid while the move is being
 * shown. This checks that the grid is updated only after the report, and that the turn looks at
 * the target cell again once the report returns.
 */
#include "engine/agent_turn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "small_world.h"

namespace kivra {
namespace {

// Random moves, so that the acting agent goes in the direction d it draws:
// 2 down, 3 left, 6 right.
constexpr int kDown = 2, kLeft = 3, kRight = 6;

// Makes the agent in the slot act second in the turn order and draw direction d.
void take_turn(testing::SmallWorld& w, int slot, int d) {
  Simulation& sim = w.sim();
  // With intentional moves off, the direction comes from the draw and not from the agent's choice,
  // so d alone decides the target.
  sim.params.intentional = false;
  sim.turn_order[0] = 0;  // somebody else, already done
  sim.turn_order[1] = static_cast<int16_t>(slot);
  sim.turn = 2;
  sim.rng.state = testing::state_drawing(10, d);
  agent_turn(sim);
}

// Moving into an empty cell plays no PD game but still counts as one Collective Action decision.
TEST(AgentTurn, AnEmptyTargetIsEnteredAndTheGridFollows) {
  testing::SmallWorld w;
  const int s = w.place(3, 3);
  take_turn(w, s, kRight);
  EXPECT_EQ(w.sim().world[4][3], s);
  EXPECT_EQ(w.sim().world[3][3], 0);
  EXPECT_EQ(w.agent(s).x, 4);
  EXPECT_EQ(w.agent(s).y, 3);
  EXPECT_EQ(w.sim().pd_games, 0);
  EXPECT_EQ(w.sim().ca_games, 1);
}

// The agent starts at (3,3). Below it, kDown leads to the other agent at (3,4); to its left, kLeft
// leads to the obstacle at (2,3); to its right, kRight leads to an empty cell. In the flat case
// the agent stands on the bottom edge, so kDown leads off the board and, with no wrapping, it
// stays. With pd_only no Collective Action decision is counted; with ca_only another agent blocks
// the move and no game is played.
TEST(AgentTurn, WhatStandsOnTheTargetDecidesBetweenGameMoveAndStaying) {
  struct Case {
    const char* what;
    bool flat, ca_only, pd_only;
    int d;
    int x, y;     // where the agent ends
    int pd_games;  // encounters played
    int ca_games;  // Collective Action decisions taken
  } cases[] = {
      {"an agent: they play", false, false, false, kDown, 3, 3, 1, 1},
      {"an agent with Collective Action only: blocked", false, true, false, kDown, 3, 3, 0, 1},
      {"an agent with the Prisoner's Dilemma only", false, false, true, kDown, 3, 3, 1, 0},
      {"an empty cell with the Prisoner's Dilemma only", false, false, true, kRight, 4, 3, 0, 0},
      {"an obstacle: stays", false, false, false, kLeft, 3, 3, 0, 1},
      {"off a flat board: stays", true, false, false, kDown, 3, 5, 0, 1},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w(5, 5, c.flat);
    w.sim().params.ca_only = c.ca_only;
    w.sim().params.pd_only = c.pd_only;
    // The acting agent at (3,3), or on the bottom edge for the flat case.
    const int s = c.flat ? w.place(3, 5) : w.place(3, 3);
    const int other = w.place(3, 4);
    // A 1 in the grid is the obstacle the kLeft case runs into; each case also checks that it is
    // still there afterwards.
    w.sim().world[2][3] = 1;
    take_turn(w, s, c.d);
    EXPECT_EQ(w.agent(s).x, c.x) << c.what;
    EXPECT_EQ(w.agent(s).y, c.y) << c.what;
    EXPECT_EQ(w.sim().world[c.x][c.y], s) << c.what;
    EXPECT_EQ(w.sim().world[3][4], other) << c.what;
    EXPECT_EQ(w.sim().world[2][3], 1) << c.what;
    EXPECT_EQ(w.sim().pd_games, c.pd_games) << c.what;
    // The partner's own game count must follow the encounter too, not only the simulation's total.
    EXPECT_EQ(w.agent(other).n_pd_games, c.pd_games) << c.what;
    EXPECT_EQ(w.sim().ca_games, c.ca_games) << c.what;
  }
}

// The game is refused when either side's remembered payoffs, averaged and rounded to the nearest
// whole number, come out below DD (0). For example, -3, 3, -3, 3, -1 averages -0.2, which rounds
// to 0, so they play; -3, 3, -3, 3, -3 averages -0.6, which rounds to -1, so they do not. Both 5,
// -3, -3 (-1/3) and -3, 3, 0 (exactly 0) give 0, so they play. Agents with no memory of each other
// always play.
TEST(AgentTurn, TheTrustGameRefusesAPartnerExpectedToGiveLessThanMutualDefection) {
  // Default payoffs: DC 5, CC 3, DD 0, CD -3.
  struct Case {
    const char* what;
    bool trust_game;
    std::vector<int> acting_remembers, partner_remembers;  // payoffs, oldest first
    bool plays;
  } cases[] = {
      {"the acting agent was always exploited", true, {-3, -3, -3}, {}, false},
      {"the partner was always exploited", true, {}, {-3, -3}, false},
      {"strangers", true, {}, {}, true},
      {"exactly DD on one side, rounding to it on the other", true, {-3, 3, 0}, {5, -3, -3}, true},
      {"an average that rounds to DD", true, {-3, 3, -3, 3, -1}, {}, true},
      {"an average that rounds below DD", true, {-3, 3, -3, 3, -3}, {}, false},
      {"no trust game", false, {-3, -3, -3}, {-3}, true},
  };
  for (const Case& c : cases) {
    testing::SmallWorld w;
    w.sim().params.trust_game = c.trust_game;
    const int s = w.place(3, 3), partner = w.place(4, 3);
    for (int pay : c.acting_remembers) remember(w.sim(), s, partner, pay);
    for (int pay : c.partner_remembers) remember(w.sim(), partner, s, pay);
    // Copies taken before the turn, so memcmp can show that a refused game leaves every memory
    // entry and partner id exactly as it was.
    TAgent before_s = w.agent(s), before_partner = w.agent(partner);
    take_turn(w, s, kRight);
    EXPECT_EQ(w.sim().pd_games, c.plays ? 1 : 0) << c.what;
    // Played or refused, the agent never enters the occupied cell, and one Collective Action
    // decision is still counted.
    EXPECT_EQ(w.agent(s).x, 3) << c.what;
    EXPECT_EQ(w.sim().world[4][3], partner) << c.what;
    EXPECT_EQ(w.sim().ca_games, 1) << c.what;
    if (!c.plays) {
      EXPECT_EQ(std::memcmp(w.agent(s).memory, before_s.memory, sizeof before_s.memory), 0) << c.what;
      EXPECT_EQ(std::memcmp(w.agent(s).partner_ids, before_s.partner_ids, sizeof before_s.partner_ids), 0) << c.what;
      EXPECT_EQ(std::memcmp(w.agent(partner).memory, before_partner.memory, sizeof before_partner.memory), 0)
          << c.what;
      EXPECT_EQ(std::memcmp(w.agent(partner).partner_ids, before_partner.partner_ids, sizeof before_partner.partner_ids),
                0)
          << c.what;
      // After a refusal the partner's wealth must still be 0.0.
      EXPECT_EQ(w.agent(partner).wealth, 0.0f) << c.what;
    }
  }
}

// Notes where the acting agent stands in the grid when its move is reported,
// and may put something on the target cell then, as a user's click arriving
// while the move is shown does.
class UserDuringTheMove final : public Frontend {
 public:
  // Keeps its own non-const reference to the simulation because the callbacks receive a const one.
  // Writing through it stands in for a user's click that lands during the move. A fill_with of 0
  // writes nothing.
  UserDuringTheMove(Simulation& sim, int fill_with) : sim_(sim), fill_with_(fill_with) {}
  void agent_moving(const Simulation& sim, int slot, int tx, int ty) override {
    moving = {slot, tx, ty};
    // The tests that use this frontend always start the agent at (3,3), so this reads what the
    // start cell holds at the moment the move is reported.
    grid_at_start = sim.world[3][3];
    if (fill_with_ != 0) sim_.world[tx][ty] = fill_with_;
  }
  void agent_stayed(const Simulation&, int slot, int tx, int ty) override { stayed = {slot, tx, ty}; }
  int grid_at_start = -1;
  std::vector<int> moving, stayed;

 private:
  Simulation& sim_;
  int fill_with_;
};

// At the report the start cell still holds the agent; only after it do the grid and the agent's
// coordinates change, and no agent_stayed report follows.
TEST(AgentTurn, TheMoveIsReportedBeforeTheGridChanges) {
  testing::SmallWorld w;
  UserDuringTheMove frontend(w.sim(), 0);
  w.sim().frontend = &frontend;
  const int s = w.place(3, 3);
  take_turn(w, s, kRight);
  EXPECT_EQ(frontend.moving, (std::vector<int>{s, 4, 3}));
  EXPECT_EQ(frontend.grid_at_start, s);
  EXPECT_TRUE(frontend.stayed.empty());
  EXPECT_EQ(w.sim().world[4][3], s);
  EXPECT_EQ(w.sim().world[3][3], 0);
}

TEST(AgentTurn, ATargetFilledByTheUserWhileTheMoveIsShownKeepsWhatWasPutThere) {
  for (bool new_agent : {false, true}) {
    testing::SmallWorld w;
    const int s = w.place(3, 3);
    // A slot the user's new agent would take; placed off the world first.
    const int placed = new_agent ? w.place(1, 1) : 1;
    if (new_agent) {
      w.sim().world[1][1] = 0;
      w.agent(placed).x = 4;
      w.agent(placed).y = 3;
    }
    UserDuringTheMove frontend(w.sim(), placed);
    w.sim().frontend = &frontend;
    take_turn(w, s, kRight);
    EXPECT_EQ(w.sim().world[4][3], placed) << (new_agent ? "new agent" : "obstacle");
    EXPECT_EQ(w.sim().world[3][3], s);
    EXPECT_EQ(w.agent(s).x, 3);
    EXPECT_EQ(w.agent(s).y, 3);
    // Once the target is found filled, the agent stays where it was, the frontend gets
    // agent_stayed for the same target, and the turn still counts its Collective Action decision.
    EXPECT_EQ(frontend.stayed, (std::vector<int>{s, 4, 3})) << "the agent stays, and the frontend hears of it";
    EXPECT_EQ(w.sim().ca_games, 1);
  }
}

}  // namespace
}  // namespace kivra
