#pragma once
// How a study chooses its points: the full grid of listed values, or a
// sample of N points of the ranges' box (a latin hypercube, a Sobol sequence,
// or Saltelli's design for Sobol indices).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kivra::study {

enum class DesignKind {
  grid,             // every combination of the listed values
  latin_hypercube,  // N points; each key's range cut into N strata, one point in each
  sobol,            // the first N points of the Sobol sequence
  sensitivity,      // Saltelli's design: N base rows of k + 2 points each
};

struct Design {
  DesignKind kind = DesignKind::grid;
  std::size_t n = 0;  // the sample size N; 0 for a grid

  bool operator==(const Design&) const = default;
};

// The largest N: the runs of any design must be numbered by an int.
inline constexpr std::size_t kLargestSampleSize = 1u << 30;

struct ParsedDesign {
  std::optional<Design> design;
  std::string refusal;  // why the text names no design; empty when it does
};

// Reads "grid", "latin-hypercube:N", "sobol:N" or "sensitivity:N", N from 1
// to kLargestSampleSize (2 for sensitivity, whose intervals resample rows).
ParsedDesign parse_design(std::string_view text);

// The text that parse_design reads back as the design.
std::string design_text(const Design& design);

// The points of a sampled design over `keys` keys: N, or N * (keys + 2) for
// the sensitivity design. Not for a grid, whose points are its values'.
std::size_t sampled_point_count(const Design& design, std::size_t keys);

// The Sobol and sensitivity designs are balanced, and their estimates
// converge as they should, when N is a power of two. When N is not, the
// powers of two on either side, for the caller to suggest.
struct PowerOfTwoAdvice {
  std::size_t lower;   // the largest power of two below N
  std::size_t higher;  // the smallest power of two above N
};
std::optional<PowerOfTwoAdvice> power_of_two_advice(const Design& design);

// Whether a study planned with `recorded` can be extended to `asked`: the
// same Sobol or sensitivity design with an N at least as large. Its first
// points are then the recorded study's points, under the same run indices.
bool extends(const Design& asked, const Design& recorded);

}  // namespace kivra::study
