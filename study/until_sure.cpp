/*
 * Decides how many replicates a point needs under the rule of replicates until sure, and whether
 * it is sure. It also turns the rule to and from its "OUTCOME=HALF_WIDTH" text. point_standing
 * walks the rounds over the outcomes already known, and study_standing applies it to every point.
 * standing_of_replicates grows a point's outcomes one replicate at a time through a callback until
 * point_standing stops asking for more. summary_outcome takes the rule's outcome from a run
 * summary line so those outcomes can be fed in.
 */
#include "study/until_sure.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "report/replicate_statistics.h"
#include "study/table_fields.h"
#include "study/text_fields.h"

namespace kivra::study {

PointStanding point_standing(const std::vector<double>& outcomes, const UntilSure& rule) {
  // A maximum or round size under 1 is taken as 1, so planned always reaches most and the loop
  // ends.
  const int most = std::max(1, rule.max_replicates);
  const int round = std::max(1, rule.round_size);
  PointStanding standing;
  // Rounds add up: with round 5 and M 12, planned goes 5, 10, 12. Each step judges only the first
  // planned outcomes, so extra values beyond a whole round are ignored.
  for (int planned = std::min(round, most);; planned = std::min(planned + round, most)) {
    standing.replicates = planned;
    if (static_cast<int>(outcomes.size()) < planned) {
      standing.progress = PointProgress::needs_round;
      return standing;
    }
    const batch::ReplicateSpread spread =
        batch::spread_of(std::vector<double>(outcomes.begin(), outcomes.begin() + planned));
    standing.half_width = spread.ci_high - spread.mean;
    // At least two values in the spread are required before a point counts as sure, whatever the
    // width.
    if (spread.n >= 2 && standing.half_width <= rule.half_width) {
      standing.progress = PointProgress::sure;
      return standing;
    }
    if (planned == most) {
      standing.progress = PointProgress::reached_max;
      return standing;
    }
  }
}

StudyStanding study_standing(const std::vector<std::vector<double>>& outcomes, const UntilSure& rule) {
  StudyStanding study;
  study.points.reserve(outcomes.size());
  for (std::size_t p = 0; p < outcomes.size(); ++p) {
    const PointStanding& s = study.points.emplace_back(point_standing(outcomes[p], rule));
    // finished starts true; a single point needing a round clears it.
    if (s.progress == PointProgress::needs_round) study.finished = false;
    if (s.progress == PointProgress::reached_max) study.reached_max.push_back(p);
  }
  return study;
}

PointStanding standing_of_replicates(const UntilSure& rule,
                                     const std::function<std::optional<double>(int replicate)>& done_outcome) {
  std::vector<double> outcomes;
  for (;;) {
    const PointStanding standing = point_standing(outcomes, rule);
    if (standing.progress != PointProgress::needs_round) return standing;
    // Only the replicates of the round the point is in are asked for.
    if (static_cast<int>(outcomes.size()) >= standing.replicates) return standing;
    const std::optional<double> outcome = done_outcome(static_cast<int>(outcomes.size()));
    // A run that is not done ends the walk. With round 5, replicates 0 to 6 done and 7 not, the
    // first 5 are judged not sure, so the point needs round 10. Asking for 7 gives nothing, so the
    // standing returns needs_round with replicates 10.
    if (!outcome) return standing;
    outcomes.push_back(*outcome);
  }
}

double summary_outcome(const std::string& line, const std::string& outcome, char decimal_separator) {
  const TableShape& summary = run_summary_shape();
  const std::size_t column = column_index(summary, outcome);
  const std::vector<std::string> fields = split_text(std::string(without_line_end(line)), summary.separator);
  // Fewer fields than the column's position gives NaN, as does a field that decimal_field refuses.
  if (column >= fields.size()) return std::numeric_limits<double>::quiet_NaN();
  return decimal_field(fields[column], decimal_separator).value_or(std::numeric_limits<double>::quiet_NaN());
}

const std::vector<std::string>& until_sure_outcomes() {
  // The summary's spread of wealth within a run (std_weal) is not among them:
  // the report summarises no point by it.
  static const std::vector<std::string> outcomes = {"C_in_CA",  "CC_in_PD", "DD_in_PD", "av_bld_s",
                                                    "av_vg_s",  "av_gt_s",  "av_rb_s",  "av_bld_r",
                                                    "av_vg_r",  "av_gt_r",  "av_rb_r",  "av_wealt"};
  return outcomes;
}

std::string until_ci_text(const UntilSure& rule) {
  char text[32];
  // With no format given, to_chars writes the shortest text that reads back to the same double,
  // and 32 bytes hold any such text.
  const auto r = std::to_chars(text, text + sizeof text, rule.half_width);
  return rule.outcome + "=" + std::string(text, r.ptr);
}

std::string read_until_ci(const std::string& text, UntilSure& rule) {
  const auto eq = text.find('=');
  const std::string name = text.substr(0, eq);
  const std::vector<std::string>& outcomes = until_sure_outcomes();
  // The match ignores case, but the rule keeps the list's spelling: "c_in_ca=0.02" stores
  // "C_in_CA".
  const auto outcome = std::find_if(outcomes.begin(), outcomes.end(), [&](const std::string& o) {
    return o.size() == name.size() && std::equal(o.begin(), o.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  });
  if (eq == std::string::npos || outcome == outcomes.end()) {
    std::string names;
    for (const std::string& o : outcomes) names += (names.empty() ? "" : ", ") + o;
    return "expects OUTCOME=HALF_WIDTH with OUTCOME one of " + names + ", got '" + text + "'";
  }
  const std::string width = text.substr(eq + 1);
  double value = 0;
  const auto r = std::from_chars(width.data(), width.data() + width.size(), value);
  // The whole width must be read and be finite and above 0. So "0.02x", "inf", "nan", "0", "-1"
  // and an empty width are all refused.
  if (width.empty() || r.ec != std::errc() || r.ptr != width.data() + width.size() || !std::isfinite(value) ||
      value <= 0)
    return "the half width '" + width + "' is not a number above 0";
  rule.outcome = *outcome;
  rule.half_width = value;
  return "";
}

}  // namespace kivra::study
