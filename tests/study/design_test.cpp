/*
 * Tests parse_design and design_text on the names grid, latin-hypercube:N, sobol:N and
 * sensitivity:N with their bounds, the number of points each design gives for a number of keys,
 * the advice to pick a power of two, and which designs may extend an earlier study.
 */
#include "study/design.h"

#include <gtest/gtest.h>

namespace kivra::study {
namespace {

TEST(Design, DesignsAreReadAndWrittenBackOrRefusedWithTheReason) {
  const struct {
    const char* text;
    std::optional<Design> design;
    const char* refusal;
  } cases[] = {
      {"grid", Design{}, ""},
      {"latin-hypercube:11", Design{DesignKind::latin_hypercube, 11}, ""},
      {"sobol:1024", Design{DesignKind::sobol, 1024}, ""},
      {"sensitivity:2", Design{DesignKind::sensitivity, 2}, ""},
      {"sensitivity:1", std::nullopt, "sensitivity:N with N from 2 to"},
      {"sobol:0", std::nullopt, "sobol:N with N from 1 to"},
      {"sobol", std::nullopt, "the design sobol needs its sample size"},
      {"sobol:1e3", std::nullopt, "not 'sobol:1e3'"},
      {"latin-hypercube:2000000000", std::nullopt, "latin-hypercube:N with N from 1 to 1073741824"},
      {"random:10", std::nullopt, "'random:10' is no design: grid, latin-hypercube:N, sobol:N or sensitivity:N"},
      {"Grid", std::nullopt, "is no design"},
  };
  for (const auto& c : cases) {
    const ParsedDesign parsed = parse_design(c.text);
    EXPECT_EQ(parsed.design, c.design) << c.text;
    // Each accepted text is written back as the same text, so reading and writing round-trip.
    if (c.design) EXPECT_EQ(design_text(*c.design), c.text);
    else EXPECT_NE(parsed.refusal.find(c.refusal), std::string::npos) << c.text << ": " << parsed.refusal;
  }
}

TEST(Design, PointCountsAndTheAdviceOnPowersOfTwo) {
  // Only the sensitivity count depends on the keys: 1000 * (8 + 2) = 10000.
  EXPECT_EQ(sampled_point_count({DesignKind::sensitivity, 1000}, 8), 10000u);  // N (k + 2)
  EXPECT_EQ(sampled_point_count({DesignKind::latin_hypercube, 50}, 8), 50u);
  EXPECT_EQ(sampled_point_count({DesignKind::sobol, 64}, 3), 64u);

  EXPECT_FALSE(power_of_two_advice({DesignKind::sobol, 1024}));
  // N = 1 is 2^0, so no advice is given.
  EXPECT_FALSE(power_of_two_advice({DesignKind::sensitivity, 1}));
  EXPECT_FALSE(power_of_two_advice({DesignKind::latin_hypercube, 1000}));  // strata need no power of two
  const std::optional<PowerOfTwoAdvice> advice = power_of_two_advice({DesignKind::sensitivity, 1000});
  ASSERT_TRUE(advice);
  // 1000 lies between 512 and 1024, the two powers of two offered.
  EXPECT_EQ(advice->lower, 512u);
  EXPECT_EQ(advice->higher, 1024u);
}

TEST(Design, OnlySobolAndSensitivityStudiesExtendAndOnlyToALargerN) {
  const Design sobol{DesignKind::sobol, 256}, sensitivity{DesignKind::sensitivity, 256};
  // A design extends another only when both are sobol or both sensitivity and the new N is not
  // smaller; an equal N counts.
  EXPECT_TRUE(extends({DesignKind::sobol, 512}, sobol));
  EXPECT_TRUE(extends(sobol, sobol));
  EXPECT_FALSE(extends({DesignKind::sobol, 128}, sobol));
  EXPECT_TRUE(extends({DesignKind::sensitivity, 1024}, sensitivity));
  EXPECT_FALSE(extends({DesignKind::sensitivity, 1024}, sobol));
  EXPECT_FALSE(extends({DesignKind::latin_hypercube, 512}, {DesignKind::latin_hypercube, 256}));
  EXPECT_FALSE(extends(Design{}, Design{}));
}

}  // namespace
}  // namespace kivra::study
