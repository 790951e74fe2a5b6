// The plan of a sampled study as the folder records it: read back to the
// same text and the same runs, and refused when its design, ranges and
// points do not agree, so that a hand-edited plan never runs other points.

#include "study/study_plan.h"

#include <gtest/gtest.h>

namespace kivra::study {
namespace {

std::string sampled_plan_text() {
  Study study;
  study.design = {DesignKind::sensitivity, 2};
  for (const char* range : {"pd.DC=5..9", "general.mutation=log:0.001..0.1"})
    study.ranges.push_back(*parse_key_range(range).range);
  study.replicates = 3;
  study.common_seeds = true;
  return plan_text(plan_of(study, 40, '.', "[general]\nw_width=10\n", "world"));
}

TEST(StudyPlan, ASampledPlanReadsBackToItsTextAndItsRuns) {
  const std::string text = sampled_plan_text();
  std::string why;
  const std::optional<StudyPlan> plan = parse_plan(text, why);
  ASSERT_TRUE(plan) << why;
  EXPECT_EQ(plan_text(*plan), text);
  EXPECT_EQ(plan->points.size(), 8u);  // 2 rows of 2 keys + 2 points
  const RunPlan runs = runs_of(*plan);
  ASSERT_EQ(runs.runs(), 24u);
  for (std::size_t i = 0; i < runs.runs(); ++i) {
    const PlannedRun run = runs.run(i);
    EXPECT_EQ(run.seed, 40u + i % 3) << i;  // common seeds: replicate r has 40 + r
    ASSERT_EQ(run.swept.size(), 2u);
    EXPECT_EQ(run.swept[0].value, plan->points[i / 3][0]);
    EXPECT_EQ(run.swept[1].key, "mutation");
  }
}

TEST(StudyPlan, APlanWhoseDesignRangesAndPointsDisagreeIsRefused) {
  const std::string text = sampled_plan_text();
  const auto without = [&](const std::string& line) {
    std::string t = text;
    t.erase(t.find(line), line.size());
    return t;
  };
  const auto replaced = [&](const std::string& line, const std::string& by) {
    std::string t = text;
    t.replace(t.find(line), line.size(), by);
    return t;
  };
  const std::string first_point = text.substr(text.find("point: "), text.find('\n', text.find("point: ")) -
                                                                       text.find("point: ") + 1);
  struct Case {
    std::string text;
    std::string why;
  } cases[] = {
      {without(first_point), "its design, ranges and points do not agree"},
      {replaced(first_point, "point: 7\n"), "its design, ranges and points do not agree"},
      {without("range: pd.DC=5..9\n"), "its design, ranges and points do not agree"},
      {replaced("design: sensitivity:2\n", "design: sensitivity:4\n"), "its design, ranges and points do not agree"},
      {replaced("design: sensitivity:2\n", "design: cube:2\n"), "cannot be read"},
      {replaced("range: pd.DC=5..9\n", "range: pd.DC=9..5\n"), "cannot be read"},
      {replaced("common seeds: yes\n", "common seeds: no\n"), "cannot be read"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(parse_plan(c.text, why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace kivra::study
