/*
 * Builds the points a study runs. Each sampled design first fills a unit cube, one coordinate per
 * key. The latin hypercube is drawn from the seed, while the Sobol and Saltelli points come from
 * Boost's deterministic sequence. sampled_points chooses the generator by design kind and maps
 * each coordinate through its key's range with value_at. grid_points enumerates the combinations
 * of listed values instead.
 */
#include "study/design_points.h"

#include <algorithm>
#include <boost/random/sobol.hpp>
#include <numeric>

#include "study/seeded_draws.h"

namespace kivra::study {

namespace {

// The largest double below 1: a coordinate never reaches the top of its range.
constexpr double kBelowOne = 1.0 - 0x1.0p-53;

// One coordinate of Boost's Sobol sequence: its 64-bit output as a fraction
// of 2^64. The first 2^53 points have no bits below the top 53, so nothing is lost.
double sobol_coordinate(boost::random::sobol& sequence) { return static_cast<double>(sequence() >> 11) * 0x1.0p-53; }

}  // namespace

UnitPoints latin_hypercube_unit_points(std::size_t n, std::size_t keys, uint32_t seed) {
  UnitPoints points(n, std::vector<double>(keys));
  SeededDraws draws(seed, DrawPurpose::latin_hypercube);
  std::vector<std::size_t> stratum(n);
  for (std::size_t k = 0; k < keys; ++k) {
    std::iota(stratum.begin(), stratum.end(), std::size_t{0});
    // A Fisher–Yates shuffle of the strata for this key. The draws are taken in a fixed order, so
    // reordering them changes every point a seed gives.
    for (std::size_t i = n; i > 1; --i) std::swap(stratum[i - 1], stratum[draws.below(i)]);
    for (std::size_t p = 0; p < n; ++p)
      points[p][k] = std::min(kBelowOne, (static_cast<double>(stratum[p]) + draws.unit()) / static_cast<double>(n));
  }
  return points;
}

UnitPoints sobol_unit_points(std::size_t n, std::size_t keys) {
  UnitPoints points(n, std::vector<double>(keys));
  // With no keys, the n points stay empty and no sequence is built.
  if (keys == 0) return points;
  boost::random::sobol sequence(keys);
  for (std::vector<double>& point : points)
    for (double& u : point) u = sobol_coordinate(sequence);
  return points;
}

UnitPoints saltelli_unit_points(std::size_t n, std::size_t keys) {
  UnitPoints points;
  // With no keys, no points are returned at all.
  if (keys == 0) return points;
  points.reserve(n * (keys + 2));
  // Each point of this 2k-dimensional sequence is split in two: its first k coordinates become a
  // and its last k become b.
  boost::random::sobol sequence(2 * keys);
  std::vector<double> a(keys), b(keys);
  for (std::size_t row = 0; row < n; ++row) {
    for (double& u : a) u = sobol_coordinate(sequence);
    for (double& u : b) u = sobol_coordinate(sequence);
    points.push_back(a);
    points.push_back(b);
    // With 2 keys, a row is a, b, (b0, a1) and (a0, b1). That makes keys + 2 points, which
    // saltelli_place relies on to find a point's row and matrix.
    for (std::size_t i = 0; i < keys; ++i) {
      points.push_back(a);
      points.back()[i] = b[i];
    }
  }
  return points;
}

std::vector<Point> sampled_points(const Design& design, const std::vector<KeyRange>& ranges, uint32_t seed) {
  UnitPoints unit;
  switch (design.kind) {
    // Grid points come from grid_points, not from here.
    case DesignKind::grid: return {};
    case DesignKind::latin_hypercube: unit = latin_hypercube_unit_points(design.n, ranges.size(), seed); break;
    case DesignKind::sobol: unit = sobol_unit_points(design.n, ranges.size()); break;
    case DesignKind::sensitivity: unit = saltelli_unit_points(design.n, ranges.size()); break;
  }
  std::vector<Point> points;
  points.reserve(unit.size());
  for (const std::vector<double>& u : unit) {
    Point& point = points.emplace_back();
    point.reserve(ranges.size());
    // Coordinate k is mapped through range k, so the ranges' order is the points' key order.
    for (std::size_t k = 0; k < ranges.size(); ++k) point.push_back(value_at(ranges[k], u[k]));
  }
  return points;
}

std::vector<Point> grid_points(const std::vector<std::vector<std::string>>& values) {
  std::size_t count = 1;
  // The count is the product of the list sizes, so a key with no values gives no points.
  for (const std::vector<std::string>& v : values) count *= v.size();
  std::vector<Point> points;
  // With no keys at all, count stays 1, but no point is made.
  if (values.empty()) return points;
  points.reserve(count);
  for (std::size_t p = 0; p < count; ++p) {
    Point& point = points.emplace_back(values.size());
    std::size_t rest = p;
    // The index is decoded in mixed radix, with the last key changing fastest. For sizes {2, 3}, p
    // = 4 gives 4 % 3 = 1 and then 1 % 2 = 1, so the point is (values[0][1], values[1][1]).
    for (std::size_t k = values.size(); k-- > 0;) {
      point[k] = values[k][rest % values[k].size()];
      rest /= values[k].size();
    }
  }
  return points;
}

}  // namespace kivra::study
