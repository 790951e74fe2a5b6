/*
 * Checks relatedness(sim, a, b), which answers strangers, close_relatives or distant_relatives
 * from the viewpoint of a towards b. Each test places agents on a small world and links them with
 * make_child(child, mother, father). The answer is not symmetric: a parent sees its child as
 * close, but the child sees the parent as a stranger.
 */
#include "engine/kinship.h"

#include <gtest/gtest.h>

#include "small_world.h"

namespace kivra {
namespace {

TEST(Relatedness, FoundersAreStrangers) {
  testing::SmallWorld w;
  const int a = w.place(1, 1), b = w.place(2, 2);
  EXPECT_EQ(relatedness(w.sim(), a, b), strangers);
  EXPECT_EQ(relatedness(w.sim(), b, a), strangers);
}

TEST(Relatedness, ParentSeesItsChildAsCloseButTheChildSeesAStranger) {
  testing::SmallWorld w;
  const int mother = w.place(1, 1), father = w.place(2, 2), child = w.place(3, 3);
  w.make_child(child, mother, father);
  EXPECT_EQ(relatedness(w.sim(), mother, child), close_relatives);
  EXPECT_EQ(relatedness(w.sim(), father, child), close_relatives);
  EXPECT_EQ(relatedness(w.sim(), child, mother), strangers);
}

TEST(Relatedness, SiblingsAreCloseBothWays) {
  testing::SmallWorld w;
  const int a = w.place(1, 1), b = w.place(2, 2), c1 = w.place(3, 3), c2 = w.place(4, 4);
  w.make_child(c1, a, b);
  w.make_child(c2, a, b);
  EXPECT_EQ(relatedness(w.sim(), c1, c2), close_relatives);
  EXPECT_EQ(relatedness(w.sim(), c2, c1), close_relatives);
}

// Children who share only the second parent c count as distant, unlike full siblings.
TEST(Relatedness, SharingOnlyTheSecondParentOrAGrandparentIsDistant) {
  testing::SmallWorld w;
  const int a = w.place(1, 1), b = w.place(2, 2), c = w.place(3, 3);
  const int half1 = w.place(4, 4), half2 = w.place(5, 5);
  w.make_child(half1, a, c);  // second parent c in both
  w.make_child(half2, b, c);
  EXPECT_EQ(relatedness(w.sim(), half1, half2), distant_relatives);

  // Cousins: children of two siblings share the grandparents.
  const int s1 = w.place(1, 2), s2 = w.place(1, 3), x = w.place(1, 4), y = w.place(1, 5);
  // s1 and s2 become siblings through a and b, so their children share the grandparents a and b
  // but no parent.
  w.make_child(s1, a, b);
  w.make_child(s2, a, b);
  const int cousin1 = w.place(2, 1), cousin2 = w.place(3, 1);
  w.make_child(cousin1, s1, x);
  w.make_child(cousin2, s2, y);
  EXPECT_EQ(relatedness(w.sim(), cousin1, cousin2), distant_relatives);
}

}  // namespace
}  // namespace kivra
