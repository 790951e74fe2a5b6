/*
 * Tests the study's sampling designs: Latin hypercube points in the unit cube, Sobol points
 * checked against Boost.Random's sobol generator, the Saltelli layout built from them, and the
 * mapping of unit points onto key ranges as the text values of a Point. It also checks that larger
 * Sobol and sensitivity designs begin with the smaller ones and that grid_points lists every
 * combination. range_of parses a key range and records a failure when it is refused.
 */
#include "study/design_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/random/sobol.hpp>
#include <boost/random/uniform_01.hpp>
#include <cmath>
#include <numeric>
#include <set>

namespace kivra::study {
namespace {

KeyRange range_of(const char* text) {
  const ParsedRange parsed = parse_key_range(text);
  EXPECT_TRUE(parsed.range) << text << ": " << parsed.refusal;
  return *parsed.range;
}

// The strata of one coordinate: stratum floor(u N) of each point.
std::vector<std::size_t> strata_of(const UnitPoints& points, std::size_t key) {
  std::vector<std::size_t> strata;
  // With 8 points a coordinate of 0.25 lands in stratum 2; sorted, a Latin hypercube gives exactly
  // 0, 1, ..., N-1.
  for (const std::vector<double>& p : points) strata.push_back(static_cast<std::size_t>(p[key] * points.size()));
  std::sort(strata.begin(), strata.end());
  return strata;
}

TEST(LatinHypercube, EachKeysRangeIsCutIntoNStrataWithExactlyOnePointInEach) {
  // n = 1 makes one stratum covering the whole range.
  for (std::size_t n : {1u, 2u, 7u, 100u, 1000u}) {
    const UnitPoints points = latin_hypercube_unit_points(n, 4, 17);
    ASSERT_EQ(points.size(), n);
    std::vector<std::size_t> every(n);
    std::iota(every.begin(), every.end(), std::size_t{0});
    for (std::size_t key = 0; key < 4; ++key) {
      EXPECT_EQ(strata_of(points, key), every) << n << " points, key " << key;
      // Each coordinate lies in [0, 1), so floor(u N) never reaches N.
      for (const std::vector<double>& p : points) EXPECT_TRUE(p[key] >= 0 && p[key] < 1);
    }
  }
}

TEST(LatinHypercube, AnIntegerKeyOfNValuesTakesEachValueOnceAndARealKeyHasOneValueInEachStratum) {
  const std::vector<KeyRange> ranges = {range_of("pd.DC=2..12"), range_of("general.mutation=0.01..0.12"),
                                        range_of("general.repro_age=3..13")};
  // With 11 points, an integer range of 11 values such as 2..12 must take each value once, and
  // 0.01..0.12 cut into 11 strata of 0.01 must hold one mutation in each; 0.035 falls in stratum
  // floor(0.025 / 0.01) = 2.
  const std::vector<Point> points = sampled_points({DesignKind::latin_hypercube, 11}, ranges, 4);
  std::multiset<std::string> dc, repro_age;
  std::vector<int> mutation_strata;
  for (const Point& p : points) {
    dc.insert(p[0]);
    repro_age.insert(p[2]);
    // Strata of 0.01 from 0.01 to 0.12.
    mutation_strata.push_back(static_cast<int>(std::floor((std::stod(p[1]) - 0.01) / 0.01)));
  }
  EXPECT_EQ(dc, (std::multiset<std::string>{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  EXPECT_EQ(repro_age,
            (std::multiset<std::string>{"3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}));
  std::sort(mutation_strata.begin(), mutation_strata.end());
  EXPECT_EQ(mutation_strata, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(LatinHypercube, TheSameSeedGivesTheSamePointsAndAnotherSeedOthers) {
  // The seed alone decides the points: 99 twice gives the same, 100 gives others.
  EXPECT_EQ(latin_hypercube_unit_points(50, 3, 99), latin_hypercube_unit_points(50, 3, 99));
  EXPECT_NE(latin_hypercube_unit_points(50, 3, 99), latin_hypercube_unit_points(50, 3, 100));
}

TEST(SobolPoints, ThePointsAreThoseOfBoostRandomsSobolSequence) {
  for (std::size_t keys : {1u, 2u, 5u, 13u}) {
    const UnitPoints points = sobol_unit_points(4096, keys);
    // The library generator is drawn one coordinate at a time in the order of the points, so key j
    // of point i must be draw i * keys + j.
    boost::random::sobol library(keys);
    boost::random::uniform_01<double> as_real;
    for (const std::vector<double>& p : points)
      for (double u : p) ASSERT_EQ(u, as_real(library)) << keys << " keys";
  }
}

TEST(SobolPoints, TheFirstPointsAreTheKnownOnesAndEveryElementaryBoxHoldsOne) {
  const UnitPoints points = sobol_unit_points(64, 2);
  // For two keys the sequence starts at the centre, then quarters, then eighths.
  const std::vector<std::vector<double>> first = {{0.5, 0.5},     {0.75, 0.25},   {0.25, 0.75},   {0.375, 0.375},
                                                  {0.875, 0.875}, {0.625, 0.125}, {0.125, 0.625}};
  EXPECT_EQ(UnitPoints(points.begin(), points.begin() + 7), first);
  // Together with the origin, which Boost's sequence does not give, the
  // first 63 points put one point into each box of 2^a by 2^b cells with
  // a + b = 6: a (0, 6, 2)-net. The 64th point completes it without the origin.
  for (int a = 0; a <= 6; ++a) {
    const int b = 6 - a;
    std::vector<int> in_box(64, 0);
    ++in_box[0];  // the origin
    for (std::size_t i = 0; i < 63; ++i)
      ++in_box[static_cast<int>(points[i][0] * (1 << a)) * (1 << b) + static_cast<int>(points[i][1] * (1 << b))];
    // 64 boxes holding one point each means none is empty and none holds two.
    EXPECT_EQ(std::count(in_box.begin(), in_box.end(), 1), 64) << a << " by " << b;
  }
}

// Each base row takes a Sobol point of 2k coordinates, its first k as A and last k as B; the row's
// block of k + 2 points holds A, B, then A with coordinate i taken from B. With k = 3, row 2
// starts at point 10 and its AB for key 1 is point 13, which saltelli_place maps back to row 2,
// matrix 3.
TEST(SaltelliDesign, EachRowHoldsAAndBAndTheABMatricesWithOneCoordinateFromB) {
  const std::size_t keys = 3, n = 16;
  const UnitPoints points = saltelli_unit_points(n, keys);
  const UnitPoints sobol = sobol_unit_points(n, 2 * keys);
  ASSERT_EQ(points.size(), n * (keys + 2));
  for (std::size_t row = 0; row < n; ++row) {
    const std::vector<double> a(sobol[row].begin(), sobol[row].begin() + keys);
    const std::vector<double> b(sobol[row].begin() + keys, sobol[row].end());
    const std::size_t first = row * (keys + 2);
    EXPECT_EQ(points[first + kMatrixA], a);
    EXPECT_EQ(points[first + kMatrixB], b);
    for (std::size_t i = 0; i < keys; ++i) {
      std::vector<double> ab = a;
      ab[i] = b[i];
      EXPECT_EQ(points[first + 2 + i], ab) << row << " " << i;
      const SaltelliPlace place = saltelli_place(first + 2 + i, keys);
      EXPECT_EQ(place.base_row, row);
      EXPECT_EQ(place.matrix, 2 + i);
    }
  }
}

// The seed is ignored by these designs, and N = 100 is drawn like 256, so its points are the first
// ones of the 256-point design.
TEST(ExtendedDesign, TheFirstPointsOfALargerSobolOrSensitivityDesignAreTheSmallerOnes) {
  const std::vector<KeyRange> ranges = {range_of("pd.DC=4..12"), range_of("general.mutation=log:0.001..0.1"),
                                        range_of("ca.metanorms=0..1"), range_of("ca.v_vr=0..4")};
  for (DesignKind kind : {DesignKind::sobol, DesignKind::sensitivity}) {
    const std::vector<Point> small = sampled_points({kind, 64}, ranges, 7);
    const std::vector<Point> large = sampled_points({kind, 256}, ranges, 8);  // the seed plays no part
    ASSERT_EQ(large.size(), 4 * small.size());
    EXPECT_TRUE(std::equal(small.begin(), small.end(), large.begin()));
    // A design that is not a power of two extends and is extended the same way.
    const std::vector<Point> odd = sampled_points({kind, 100}, ranges, 7);
    EXPECT_TRUE(std::equal(odd.begin(), odd.end(), large.begin()));
  }
}

// The last key varies fastest; no keys at all give no points, not one empty point.
TEST(GridPoints, EveryCombinationWithTheFirstKeyOutermost) {
  EXPECT_EQ(grid_points({{"4", "8"}, {"0", "1", "2"}}),
            (std::vector<Point>{{"4", "0"}, {"4", "1"}, {"4", "2"}, {"8", "0"}, {"8", "1"}, {"8", "2"}}));
  EXPECT_EQ(grid_points({{"5"}}), (std::vector<Point>{{"5"}}));
  EXPECT_TRUE(grid_points({}).empty());
}

}  // namespace
}  // namespace kivra::study
