/*
 * Checks neighbourhood(sim, x, y, r), which fills sim.neighbours and n_neighbours with the square
 * of radius r around a cell, without the centre. It scans from x + r down to x - r and, inside
 * that, from y + r down. ring(sim, x, y, d) fills the same list with the cells at exactly distance
 * d. On a torus both wrap and keep repeated cells; in a flat world they drop the cells that lie
 * off the board.
 */
#include "engine/neighbourhood.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "small_world.h"

namespace kivra {
namespace {

using Cells = std::vector<std::pair<int, int>>;

// Copies the first n_neighbours entries, so any stale entries beyond them are ignored.
Cells listed(const Simulation& sim) {
  Cells out;
  for (int i = 0; i < sim.n_neighbours; ++i) out.emplace_back(sim.neighbours[i].x, sim.neighbours[i].y);
  return out;
}

TEST(Neighbourhood, RadiusOneInTheInteriorFollowsTheScanOrder) {
  testing::SmallWorld w(10, 10);
  neighbourhood(w.sim(), 5, 5, 1);
  EXPECT_EQ(listed(w.sim()), (Cells{{6, 6}, {6, 5}, {6, 4}, {5, 6}, {5, 4}, {4, 6}, {4, 5}, {4, 4}}));
}

TEST(Neighbourhood, FlatCornerKeepsOnlyCellsOnTheBoard) {
  testing::SmallWorld w(10, 10, /*flat=*/true);
  neighbourhood(w.sim(), 1, 1, 1);
  EXPECT_EQ(listed(w.sim()), (Cells{{2, 2}, {2, 1}, {1, 2}}));
  neighbourhood(w.sim(), 1, 5, 1);
  // A flat edge cell that is not a corner has 5 neighbours.
  EXPECT_EQ(w.sim().n_neighbours, 5);
}

TEST(Neighbourhood, TorusCornerWraps) {
  testing::SmallWorld w(10, 10);
  neighbourhood(w.sim(), 1, 1, 1);
  // On a torus the corner's missing side becomes column and row 10.
  EXPECT_EQ(listed(w.sim()), (Cells{{2, 2}, {2, 1}, {2, 10}, {1, 2}, {1, 10}, {10, 2}, {10, 1}, {10, 10}}));
}

TEST(Neighbourhood, RadiusTwoOnATorusStartsAndEndsAcrossTheEdges) {
  testing::SmallWorld w(10, 10);
  neighbourhood(w.sim(), 1, 1, 2);
  const Cells cells = listed(w.sim());
  ASSERT_EQ(cells.size(), 24u);
  EXPECT_EQ(cells.front(), std::make_pair(3, 3));  // i = j = -2 comes first
  EXPECT_EQ(cells.back(), std::make_pair(9, 9));   // i = j = 2 wraps to the far corner
}

// On a 4 by 4 torus, radius 2 still lists all 24 offsets, although only 15 other cells exist. The
// centre only returns with an offset of 4, so at r = 4 the 8 non-zero offset pairs drawn from {-4,
// 0, 4} all land on it.
TEST(Neighbourhood, SmallTorusKeepsRepeatsAndEvenTheCentre) {
  testing::SmallWorld w(4, 4);
  neighbourhood(w.sim(), 2, 2, 2);
  const Cells cells = listed(w.sim());
  ASSERT_EQ(cells.size(), 24u);
  int centre = 0;
  for (const auto& c : cells) centre += c == std::make_pair(2, 2);
  EXPECT_EQ(centre, 0);  // (2 +- 4) never occurs with r = 2 ...
  neighbourhood(w.sim(), 1, 1, 4);
  int centre4 = 0;
  for (const auto& c : listed(w.sim())) centre4 += c == std::make_pair(1, 1);
  EXPECT_EQ(centre4, 8);  // ... but with r = 4 the centre comes back from every side
}

// Unlike neighbourhood, ring has its own order.
TEST(Ring, DistanceOneOnATorusCorner) {
  testing::SmallWorld w(10, 10);
  ring(w.sim(), 1, 1, 1);
  EXPECT_EQ(listed(w.sim()), (Cells{{10, 10}, {10, 2}, {1, 10}, {1, 2}, {2, 10}, {2, 2}, {10, 1}, {2, 1}}));
}

// The ring at distance 3 in the interior has 8 × 3 = 24 cells. At the flat corner (1,1), distance
// 2 keeps only 5 of them.
TEST(Ring, HasEightDCellsInTheInteriorAndSkipsOffBoardCellsWhenFlat) {
  testing::SmallWorld w(20, 20, /*flat=*/true);
  ring(w.sim(), 10, 10, 3);
  EXPECT_EQ(w.sim().n_neighbours, 24);
  ring(w.sim(), 1, 1, 2);
  EXPECT_EQ(listed(w.sim()), (Cells{{1, 3}, {2, 3}, {3, 3}, {3, 1}, {3, 2}}));
}

// Distance 49 from the corner (100,100) gives 8 × 49 = 392 cells, and every wrapped coordinate
// stays within 1 to 100.
TEST(Ring, LargestRingOfTheLargestWorldFitsTheList) {
  testing::SmallWorld w(100, 100);
  ring(w.sim(), 100, 100, 49);
  EXPECT_EQ(w.sim().n_neighbours, 8 * 49);
  for (const auto& c : listed(w.sim())) {
    ASSERT_GE(c.first, 1);
    ASSERT_LE(c.first, 100);
    ASSERT_GE(c.second, 1);
    ASSERT_LE(c.second, 100);
  }
}

}  // namespace
}  // namespace kivra
