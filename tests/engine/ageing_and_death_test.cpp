/*
 * Checks death by age and the passing on of wealth, on small worlds built cell by cell.
 * deaths_by_age scans the world and removes each agent whose age equals its death age: its cell is
 * emptied, the run's agent count drops, and the frontend hears of the new count. When relatives
 * are recognised, a percentage of the dying agent's estate is shared among its living relatives, a
 * close one weighing twice a distant one, and another percentage goes to the society's wealth.
 */
#include "engine/ageing_and_death.h"

#include <gtest/gtest.h>

#include "small_world.h"

namespace kivra {
namespace {

using testing::SmallWorld;

// Keeps the agent count of every population report, so a test sees both how many reports a pass
// made and what each said.
class NewsCount final : public Frontend {
 public:
  void population_changed(const Simulation& sim) override { shown.push_back(sim.run.n_agents); }
  std::vector<int> shown;
};

TEST(DeathsByAge, OnlyTheAgentsWhoseAgeEqualsTheirDeathAgeDie) {
  SmallWorld w;
  NewsCount news;
  w.sim().frontend = &news;
  struct {
    int age, death_age;
    bool dies;
  } cases[] = {{30, 30, true}, {29, 30, false}, {31, 30, false}, {2, 2, true}};
  int slots[4];
  for (int i = 0; i < 4; ++i) {
    slots[i] = w.place(i + 1, 2);
    w.agent(slots[i]).age = static_cast<int16_t>(cases[i].age);
    w.agent(slots[i]).death_age = static_cast<int16_t>(cases[i].death_age);
  }
  deaths_by_age(w.sim());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(is_live(w.agent(slots[i])), !cases[i].dies) << "age " << cases[i].age;
    // A dead agent's cell becomes empty, while a survivor's cell still holds it.
    EXPECT_EQ(w.sim().world[i + 1][2] != 0, !cases[i].dies);
  }
  EXPECT_EQ(w.sim().run.n_agents, 2);
  // A single report for the whole pass, made after both deaths rather than one for each.
  EXPECT_EQ(news.shown, std::vector<int>{2});
}

// A dying agent with a close relative (its child), a more distant one (a
// half-sibling through the second parent) and strangers (its own parents).
struct Family {
  SmallWorld w;
  int dying, close, distant, parent_a, parent_b;
  Family() {
    parent_a = w.place(1, 1);
    const int other = w.place(1, 2);
    parent_b = w.place(1, 3);
    dying = w.place(3, 3);
    w.make_child(dying, parent_a, parent_b);
    distant = w.place(4, 4);
    w.make_child(distant, other, parent_b);
    close = w.place(5, 5);
    w.make_child(close, dying, other);
    w.agent(dying).wealth = 100.0f;
    for (int s : {parent_a, other, parent_b, distant, close}) w.agent(s).wealth = 1.0f;
  }
};

TEST(InheritWealth, CloseRelativesGetTwiceTheShareOfDistantOnesAndTheSocietyItsPercentage) {
  Family f;
  TSimParams& p = f.w.sim().params;
  // Worked: 60 of the estate of 100 goes to relatives at weights two and one, a unit of 20, so
  // close gains 40 and distant 20; 10 of 100 lifts the society from 5 to 15.
  p.wealth_to_rel = 60;
  p.wealth_to_socty = 10;
  f.w.sim().society_wealth = 5;
  inherit_wealth(f.w.sim(), f.dying);
  EXPECT_EQ(f.w.agent(f.close).wealth, 41.0f);
  EXPECT_EQ(f.w.agent(f.distant).wealth, 21.0f);
  EXPECT_EQ(f.w.agent(f.parent_a).wealth, 1.0f);
  EXPECT_EQ(f.w.agent(f.parent_b).wealth, 1.0f);
  EXPECT_EQ(f.w.sim().society_wealth, 15);
  EXPECT_EQ(f.w.agent(f.dying).wealth, 100.0f);  // the estate is read, not emptied
}

TEST(InheritWealth, ANegativeEstateIsPassedOnAsALoss) {
  Family f;
  TSimParams& p = f.w.sim().params;
  p.wealth_to_rel = 30;
  p.wealth_to_socty = 25;
  f.w.agent(f.dying).wealth = -30.0f;  // share -3; the pool loses 7.5, rounded to the even -8
  inherit_wealth(f.w.sim(), f.dying);
  // Close takes twice the negative share, 1 - 6, and distant once, 1 - 3.
  EXPECT_EQ(f.w.agent(f.close).wealth, -5.0f);
  EXPECT_EQ(f.w.agent(f.distant).wealth, -2.0f);
  EXPECT_EQ(f.w.sim().society_wealth, -8);
}

TEST(InheritWealth, WithoutLivingRelativesNothingGoesToAnybody) {
  SmallWorld w;
  const int lonely = w.place(1, 1), stranger = w.place(2, 2);
  w.agent(lonely).wealth = 100.0f;
  w.sim().params.wealth_to_rel = 50;
  w.sim().params.wealth_to_socty = 50;
  inherit_wealth(w.sim(), lonely);
  EXPECT_EQ(w.agent(stranger).wealth, 0.0f);
  // With nobody to share with, even the society's 50 percent is not paid.
  EXPECT_EQ(w.sim().society_wealth, 0);
}

TEST(DeathsByAge, WithoutRecognitionOfRelativesNothingIsInherited) {
  Family f;
  TSimParams& p = f.w.sim().params;
  p.recognize_rel = false;
  p.wealth_to_rel = 60;
  p.wealth_to_socty = 10;
  // Sets the death age to the current age, so that this agent dies in the coming pass.
  f.w.agent(f.dying).death_age = f.w.agent(f.dying).age;
  deaths_by_age(f.w.sim());
  EXPECT_FALSE(is_live(f.w.agent(f.dying)));
  EXPECT_EQ(f.w.agent(f.close).wealth, 1.0f);
  EXPECT_EQ(f.w.sim().society_wealth, 0);
}

TEST(DeathsByAge, AnHeirThatDiesLaterInTheScanPassesItsInheritanceOn) {
  // Grandparent in column 1, parent in column 2, child in column 3: the scan
  // meets the grandparent first.
  SmallWorld w;
  const int grandparent = w.place(1, 4), parent = w.place(2, 1), child = w.place(3, 1);
  w.make_child(parent, grandparent, grandparent);
  w.make_child(child, parent, parent);
  w.agent(grandparent).wealth = 100.0f;
  for (int s : {grandparent, parent}) w.agent(s).death_age = w.agent(s).age;
  TSimParams& p = w.sim().params;
  p.recognize_rel = true;
  p.wealth_to_rel = 100;
  // The whole 100 ends with the child, because the parent, who dies later in the same pass, passes
  // on what it was just given.
  deaths_by_age(w.sim());
  EXPECT_FALSE(is_live(w.agent(grandparent)));
  EXPECT_FALSE(is_live(w.agent(parent)));
  EXPECT_EQ(w.agent(child).wealth, 100.0f);
  EXPECT_EQ(w.sim().run.n_agents, 1);
}

TEST(DeathsByAge, EveryOneOfManyRelativesIsPaid) {
  // A parent with 120 children fills an 11 x 11 world, up to its last slot.
  SmallWorld w(11, 11);
  const int parent = w.place(6, 6);
  std::vector<int> children;
  for (int x = 1; x <= 11; ++x)
    for (int y = 1; y <= 11; ++y)
      if (w.sim().world[x][y] == 0) {
        children.push_back(w.place(x, y));
        w.make_child(children.back(), parent, parent);
      }
  ASSERT_EQ(children.size(), 120u);
  w.agent(parent).wealth = 240.0f;
  w.agent(parent).death_age = w.agent(parent).age;
  TSimParams& p = w.sim().params;
  p.recognize_rel = true;
  p.wealth_to_rel = 100;
  deaths_by_age(w.sim());
  for (int c : children) EXPECT_EQ(w.agent(c).wealth, 2.0f) << "slot " << c;
  EXPECT_EQ(w.sim().run.n_agents, 120);
}

}  // namespace
}  // namespace kivra
