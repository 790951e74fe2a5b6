/*
 * Turns design text such as "sobol:64" into a Design and back, and answers questions about a
 * design: how many points it samples, which powers of two bracket its N, and whether it extends a
 * recorded design. parse_design and design_text both read the kNames table, so the names one
 * accepts are the names the other writes. The grid is kept outside that table because it takes no
 * sample size.
 */
#include "study/design.h"

#include <bit>

#include "settings/number_text.h"

namespace kivra::study {

namespace {

struct Named {
  DesignKind kind;
  std::string_view name;
  std::size_t smallest;
};

// smallest is the least N parse_design accepts: 1, except 2 for sensitivity.
constexpr Named kNames[] = {
    {DesignKind::latin_hypercube, "latin-hypercube", 1},
    {DesignKind::sobol, "sobol", 1},
    {DesignKind::sensitivity, "sensitivity", 2},
};

constexpr std::string_view kGrid = "grid";

}  // namespace

ParsedDesign parse_design(std::string_view text) {
  ParsedDesign parsed;
  if (text == kGrid) {
    parsed.design = Design{};
    return parsed;
  }
  // With no colon, colon is npos and substr takes the whole text as the name. A bare "sobol" then
  // matches a name, but finds no N and is refused as needing "sobol:N".
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  for (const Named& d : kNames) {
    if (name != d.name) continue;
    const std::optional<long long> n =
        colon == std::string_view::npos ? std::nullopt : to_integer(text.substr(colon + 1));
    // The check runs in long long, so a negative N such as "sobol:-3" falls below smallest instead
    // of wrapping around.
    if (!n || *n < static_cast<long long>(d.smallest) || *n > static_cast<long long>(kLargestSampleSize)) {
      parsed.refusal = "the design " + std::string(d.name) + " needs its sample size, " + std::string(d.name) +
                       ":N with N from " + std::to_string(d.smallest) + " to " + std::to_string(kLargestSampleSize) +
                       ", not '" + std::string(text) + "'";
      return parsed;
    }
    parsed.design = Design{d.kind, static_cast<std::size_t>(*n)};
    return parsed;
  }
  parsed.refusal = "'" + std::string(text) +
                   "' is no design: grid, latin-hypercube:N, sobol:N or sensitivity:N";
  return parsed;
}

std::string design_text(const Design& design) {
  for (const Named& d : kNames)
    if (d.kind == design.kind) return std::string(d.name) + ":" + std::to_string(design.n);
  // A grid has no entry in kNames, so it falls through to here; {sobol, 8} instead gives "sobol:8"
  // in the loop.
  return std::string(kGrid);
}

std::size_t sampled_point_count(const Design& design, std::size_t keys) {
  switch (design.kind) {
    case DesignKind::grid: return 0;
    case DesignKind::latin_hypercube:
    case DesignKind::sobol: return design.n;
    // Each base row gives k + 2 points: N = 4 over 3 keys gives 4 * 5 = 20.
    case DesignKind::sensitivity: return design.n * (keys + 2);
  }
  // Reached only for a value outside the enumerators.
  return 0;
}

std::optional<PowerOfTwoAdvice> power_of_two_advice(const Design& design) {
  if (design.kind != DesignKind::sobol && design.kind != DesignKind::sensitivity) return std::nullopt;
  if (std::has_single_bit(design.n)) return std::nullopt;
  // For example, N = 100 gives lower 64 and higher 128.
  return PowerOfTwoAdvice{std::bit_floor(design.n), std::bit_ceil(design.n)};
}

bool extends(const Design& asked, const Design& recorded) {
  // Only Sobol-based designs qualify. A latin hypercube's strata are cut by N, so its points
  // change whenever N does.
  return asked.kind == recorded.kind && (asked.kind == DesignKind::sobol || asked.kind == DesignKind::sensitivity) &&
         asked.n >= recorded.n;
}

}  // namespace kivra::study
