#include "study/settings_probe.h"

#include <gtest/gtest.h>

#include "settings/ini_file.h"

namespace kivra::study {
namespace {

std::vector<KeyRange> ranges_of(std::initializer_list<const char*> texts) {
  std::vector<KeyRange> ranges;
  for (const char* text : texts) {
    const ParsedRange parsed = parse_key_range(text);
    EXPECT_TRUE(parsed.range) << text << ": " << parsed.refusal;
    if (parsed.range) ranges.push_back(*parsed.range);
  }
  return ranges;
}

// Ranges over the default settings (payoffs DC 5, CC 3, DD 0, CD -3; a 22 by
// 22 world of 100 agents), checked as a run checks its settings.
TEST(SettingsProbe, RangesAreCheckedAtEveryCornerAndForValuesTheOptionsWouldChange) {
  const struct {
    std::initializer_list<const char*> ranges;
    const char* refusal;  // a part of it; "" when the ranges are fine
  } cases[] = {
      {{"pd.DC=4..12", "general.mutation=log:0.001..0.1", "ca.metanorms=0..1"}, ""},
      // DC at 2 is below CC's 3: no run with it can start.
      {{"pd.DC=2..12"},
       "pd.DC=2: The settings cannot be applied: The payoff for DC must be bigger than the payoff for CC."},
      {{"pd.DC=5..121"}, "pd.DC=121: The settings cannot be applied: The payoff for DC must be less than 121."},
      // Each end alone against the defaults would fail (DD 4 is above CC 3),
      // but no corner of the two ranges does.
      {{"pd.CC=7..8", "pd.DD=4..6", "pd.DC=9..20"}, ""},
      // A corner where the two ranges meet badly.
      {{"pd.CC=4..8", "pd.DD=1..6", "pd.DC=9..20"}, "pd.CC=4 pd.DD=6 pd.DC=9: The settings cannot be applied: The payoff for CC must be bigger"},
      {{"general.mutation=0.01..0.3"}, "general.mutation=0.3: The settings cannot be applied: The mutation rate"},
      {{"general.malthus_rate=10..30"}, "between 15% and 50% of the population must die"},
      {{"general.w_width=4..120"}, "general.w_width is 120 in the plan and 100 once the options are applied"},
      {{"general.w_width=2..22"}, "general.w_width=2: The settings cannot be applied: The minimum world's width is 4!"},
      {{"general.n_cycles=-10..100"}, "general.n_cycles=-10: The settings cannot be applied: The number of cycles can't be negative"},
      // Values the options dialog changes: traits in tens, costs made positive,
      // agents cut to what the world holds.
      {{"pd.bold=0..100"}, "pd.bold=1: pd.bold is 1 in the plan and 0 once the options are applied"},
      {{"ca.cost_coop=-5..5"}, "ca.cost_coop=-5: ca.cost_coop is -5 in the plan and 5 once the options are applied"},
      {{"general.ini_n_agents=7..400", "general.w_width=10..22"}, "general.ini_n_agents"},
  };
  for (const auto& c : cases) {
    IniFile settings;
    SettingsProbe probe(settings, '.');
    const std::optional<std::string> refused = ranges_refusal(ranges_of(c.ranges), probe);
    if (std::string(c.refusal).empty()) {
      EXPECT_FALSE(refused) << *c.ranges.begin() << ": " << *refused;
    } else {
      ASSERT_TRUE(refused) << *c.ranges.begin();
      EXPECT_NE(refused->find(c.refusal), std::string::npos) << *refused;
    }
  }
}

TEST(SettingsProbe, ThePointsAreCheckedOnTheStudysSettingsAndTheTablesDecimalSeparator) {
  IniFile settings;
  settings.set_value("pd", "CC", "10");  // the study's fixed keys
  SettingsProbe probe(settings, ',');
  std::string why;
  const std::vector<SweptKey> keys = {*swept_key("pd", "DC", why), *swept_key("general", "mutation", why)};
  EXPECT_FALSE(probe.refusal(keys, {"11", "0.05"}));
  EXPECT_EQ(probe.refusal(keys, {"10", "0.05"}),
            "pd.DC=10 general.mutation=0.05: The settings cannot be applied: The payoff for DC must be bigger than the payoff "
            "for CC.");
  // The last probe's values do not stay behind.
  EXPECT_FALSE(probe.refusal(keys, {"12", "0.001"}));
}

}  // namespace
}  // namespace kivra::study
