#include "study/key_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "settings/number_text.h"

namespace kivra::study {
namespace {

TEST(KeyRange, RangesAreReadWithTheKindOfTheirKeyOrRefusedWithTheReason) {
  struct Case {
    const char* text;
    // Read: the kind, the scale and the ends; refused: a part of the reason.
    std::optional<KeyKind> kind;
    RangeScale scale;
    double low, high;
    const char* refusal;
  } cases[] = {
      {"pd.DC=2..12", KeyKind::integer, RangeScale::linear, 2, 12, ""},
      {"PD.dc=-3..12", KeyKind::integer, RangeScale::linear, -3, 12, ""},  // the file ignores case
      {"general.n_cycles=log:100..100000", KeyKind::integer, RangeScale::log, 100, 100000, ""},
      {"general.mutation=log:0.001..0.1", KeyKind::real, RangeScale::log, 0.001, 0.1, ""},
      {"general.mutation=0..0.25", KeyKind::real, RangeScale::linear, 0, 0.25, ""},
      {"general.mutation=0.123456789..0.2", KeyKind::real, RangeScale::linear, 0.123456789, 0.2, ""},
      {"ca.metanorms=0..1", KeyKind::switch_key, RangeScale::linear, 0, 1, ""},
      // Switches are two-value integers, and nothing else.
      {"ca.metanorms=0..2", std::nullopt, {}, 0, 0, "is a switch"},
      {"ca.metanorms=log:1..2", std::nullopt, {}, 0, 0, "is a switch"},
      // The key's field: integers only, within its width.
      {"pd.DC=2.5..12", std::nullopt, {}, 0, 0, "'2.5' is not a valid integer value"},
      {"pd.DC=2..200", std::nullopt, {}, 0, 0, "pd.DC holds -128 to 127, not 200"},
      {"general.w_width=4..0x20", std::nullopt, {}, 0, 0, "'0x20' is not a valid integer value"},
      {"general.mutation=0,01..0.1", std::nullopt, {}, 0, 0, "takes a real number (with a point), not '0,01'"},
      // The ends' order, and log scales above zero.
      {"pd.DC=12..2", std::nullopt, {}, 0, 0, "the low end must be below the high end"},
      {"pd.DC=5..5", std::nullopt, {}, 0, 0, "the low end must be below the high end"},
      {"general.mutation=log:0..0.1", std::nullopt, {}, 0, 0, "a log scale needs a low end above 0"},
      {"pd.CD=log:-30..-3", std::nullopt, {}, 0, 0, "a log scale needs a low end above 0"},
      // Keys the file does not have, or has but does not vary.
      {"pd.XX=1..2", std::nullopt, {}, 0, 0, "'pd.XX' is not a key of the settings file"},
      {"NewAgent.bold=1..2", std::nullopt, {}, 0, 0, "is not a key of the settings file"},
      {"Init.first_time=0..1", std::nullopt, {}, 0, 0, "is not a key of the settings file"},
      // Not a range at all.
      {"pd.DC=2,3,4", std::nullopt, {}, 0, 0, "is not SECTION.KEY=LO..HI"},
      {"DC=2..3", std::nullopt, {}, 0, 0, "is not SECTION.KEY=LO..HI"},
      {"pd.DC", std::nullopt, {}, 0, 0, "is not SECTION.KEY=LO..HI"},
  };
  for (const Case& c : cases) {
    const ParsedRange parsed = parse_key_range(c.text);
    if (c.kind) {
      ASSERT_TRUE(parsed.range) << c.text << ": " << parsed.refusal;
      EXPECT_EQ(parsed.range->key.kind, *c.kind) << c.text;
      EXPECT_EQ(parsed.range->scale, c.scale) << c.text;
      EXPECT_EQ(parsed.range->low, c.low) << c.text;
      EXPECT_EQ(parsed.range->high, c.high) << c.text;
      // The recorded text reads back as the same range.
      const ParsedRange again = parse_key_range(range_text(*parsed.range));
      ASSERT_TRUE(again.range) << range_text(*parsed.range);
      EXPECT_EQ(again.range->low, parsed.range->low);
      EXPECT_EQ(again.range->high, parsed.range->high);
      EXPECT_EQ(again.range->scale, c.scale);
    } else {
      EXPECT_FALSE(parsed.range) << c.text;
      EXPECT_NE(parsed.refusal.find(c.refusal), std::string::npos) << c.text << ": " << parsed.refusal;
    }
  }
}

KeyRange range_of(const char* text) {
  const ParsedRange parsed = parse_key_range(text);
  EXPECT_TRUE(parsed.range) << text << ": " << parsed.refusal;
  return *parsed.range;
}

// The share of a fine, even spread of coordinates that each value takes.
std::map<std::string, double> shares_of_values(const KeyRange& range) {
  constexpr int kSteps = 100000;
  std::map<std::string, double> shares;
  for (int s = 0; s < kSteps; ++s) shares[value_at(range, (s + 0.5) / kSteps)] += 1.0 / kSteps;
  return shares;
}

TEST(KeyRange, AnIntegerRangeIsCutIntoOneEqualCellPerInteger) {
  const KeyRange dc = range_of("pd.DC=2..12");
  const std::map<std::string, double> shares = shares_of_values(dc);
  ASSERT_EQ(shares.size(), 11u);
  for (int v = 2; v <= 12; ++v) EXPECT_NEAR(shares.at(std::to_string(v)), 1.0 / 11, 1e-4) << v;
  // The cells' edges: 0 is the low end, just below 1 the high end, 1/11 the second value.
  EXPECT_EQ(value_at(dc, 0.0), "2");
  EXPECT_EQ(value_at(dc, 1.0 - 1e-12), "12");
  EXPECT_EQ(value_at(dc, 1.0 / 11 + 1e-12), "3");
  EXPECT_EQ(value_at(dc, 1.0 / 11 - 1e-12), "2");

  const std::map<std::string, double> switch_shares = shares_of_values(range_of("ca.norms=0..1"));
  ASSERT_EQ(switch_shares.size(), 2u);
  EXPECT_NEAR(switch_shares.at("0"), 0.5, 1e-9);
  EXPECT_NEAR(switch_shares.at("1"), 0.5, 1e-9);
}

TEST(KeyRange, AnIntegerRangeOnALogScaleGivesEachIntegerItsCellOfTheLogScale) {
  // 1..3: the cells [0.5, 1.5), [1.5, 2.5), [2.5, 3.5) on a log scale.
  const std::map<std::string, double> shares = shares_of_values(range_of("general.repro_std=log:1..3"));
  const double whole = std::log(3.5 / 0.5);
  EXPECT_NEAR(shares.at("1"), std::log(1.5 / 0.5) / whole, 1e-4);
  EXPECT_NEAR(shares.at("2"), std::log(2.5 / 1.5) / whole, 1e-4);
  EXPECT_NEAR(shares.at("3"), std::log(3.5 / 2.5) / whole, 1e-4);
}

TEST(KeyRange, ARealValueIsTheFloatTheEngineStoresInTheFewestDigitsThatReadBackAsIt) {
  const KeyRange linear = range_of("general.mutation=0.01..0.2");
  const KeyRange log = range_of("general.mutation=log:0.001..0.1");
  EXPECT_EQ(value_at(linear, 0.0), "0.01");
  EXPECT_EQ(value_at(log, 0.0), "0.001");
  EXPECT_EQ(value_at(log, 0.5), "0.01");  // the middle of a log scale is the ends' geometric mean
  for (int s = 0; s < 2000; ++s) {
    const double u = s / 2000.0;
    for (const KeyRange* r : {&linear, &log}) {
      const std::string text = value_at(*r, u);
      const double x = r->scale == RangeScale::log ? r->low * std::pow(r->high / r->low, u)
                                                   : r->low + u * (r->high - r->low);
      // The settings reader reads a double and the engine stores it as a float.
      const std::optional<double> read = to_real(text, '.');
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(static_cast<float>(*read), static_cast<float>(x)) << text;
      EXPECT_EQ(text.find('e'), std::string::npos) << text;
      EXPECT_LE(text.size(), 12u) << text;  // no needless digits
    }
  }
}

TEST(KeyRange, FloatTextsReadBackThroughTheSettingsReaderAsTheirFloat) {
  // Every float of a few ranges of magnitudes, read as the settings reader
  // reads (a double, then a float).
  for (float start : {1e-7f, 0.001f, 0.1f, 0.29f, 1.0f, 3.0e4f}) {
    float f = start;
    for (int i = 0; i < 20000; ++i, f = std::nextafter(f, 1e30f)) {
      const std::string text = float_text(f);
      const std::optional<double> read = to_real(text, '.');
      ASSERT_TRUE(read) << text;
      ASSERT_EQ(static_cast<float>(*read), f) << text;
    }
  }
}

TEST(KeyRange, AGridOfARangeListsEveryIntegerAndNoReal) {
  EXPECT_EQ(every_value(range_of("ca.v_vr=0..4")), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(every_value(range_of("ca.norms=0..1")), (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(every_value(range_of("general.mutation=0.01..0.2")).empty());
}

TEST(KeyRange, AKeyNamedTwiceInAnyCaseIsRefused) {
  std::string why;
  const SweptKey dc = *swept_key("pd", "DC", why);
  const SweptKey dc_again = *swept_key("PD", "dc", why);
  const SweptKey cc = *swept_key("pd", "CC", why);
  EXPECT_FALSE(keys_refusal({dc, cc}));
  EXPECT_EQ(keys_refusal({dc, cc, dc_again}), "PD.dc is given twice");
}

}  // namespace
}  // namespace kivra::study
