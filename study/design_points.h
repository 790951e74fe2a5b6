#pragma once
// The points of a study's design. A sampled design first places its points
// in the unit cube, one coordinate per key in [0, 1); each key's range then
// turns its coordinate into a value (key_range.h). Points are numbered in the
// order given here, which is the order of their runs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "study/design.h"
#include "study/key_range.h"

namespace kivra::study {

// Points in the unit cube, one vector of coordinates per point.
using UnitPoints = std::vector<std::vector<double>>;

// N points; each coordinate's [0, 1) is cut into N strata and each stratum
// holds exactly one point. The strata are matched by a random permutation
// per key and each point lies at a random place in its stratum, drawn from
// `seed`: key by key, first the permutation, then the places point by point.
UnitPoints latin_hypercube_unit_points(std::size_t n, std::size_t keys, uint32_t seed);

// The first N points of the Sobol sequence of Boost.Random
// (boost::random::sobol, Joe and Kuo's direction numbers), whose first point
// is (1/2, ..., 1/2). A larger N keeps the smaller one's points first.
UnitPoints sobol_unit_points(std::size_t n, std::size_t keys);

// Saltelli's design: the Sobol sequence of 2k coordinates gives base row j its
// two points a (the first k coordinates) and b (the last k). Row j holds the
// points A = a, B = b and, for each key i, AB_i = a with coordinate i taken
// from b: k + 2 points, numbered row by row, so a larger N keeps every point
// (and run) of a smaller one under the same number.
UnitPoints saltelli_unit_points(std::size_t n, std::size_t keys);

// Where a point of Saltelli's design stands: its base row and its matrix,
// 0 for A, 1 for B, 2 + i for AB_i.
inline constexpr std::size_t kMatrixA = 0;
inline constexpr std::size_t kMatrixB = 1;
struct SaltelliPlace {
  std::size_t base_row;
  std::size_t matrix;
};
inline SaltelliPlace saltelli_place(std::size_t point, std::size_t keys) {
  return {point / (keys + 2), point % (keys + 2)};
}

// The points of a sampled design over the ranges, drawn from the study's
// seed where the design is random; one value per range in each.
std::vector<Point> sampled_points(const Design& design, const std::vector<KeyRange>& ranges, uint32_t seed);

// The points of a grid: every combination of the keys' listed values, the
// first key outermost (the last key's value changes from one point to the next).
std::vector<Point> grid_points(const std::vector<std::vector<std::string>>& values);

}  // namespace kivra::study
