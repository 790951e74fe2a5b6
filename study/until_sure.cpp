#include "study/until_sure.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "report/replicate_statistics.h"
#include "study/table_fields.h"
#include "study/text_fields.h"

namespace kivra::study {

PointStanding point_standing(const std::vector<double>& outcomes, const UntilSure& rule) {
  const int most = std::max(1, rule.max_replicates);
  const int round = std::max(1, rule.round_size);
  PointStanding standing;
  for (int planned = std::min(round, most);; planned = std::min(planned + round, most)) {
    standing.replicates = planned;
    if (static_cast<int>(outcomes.size()) < planned) {
      standing.progress = PointProgress::needs_round;
      return standing;
    }
    const batch::ReplicateSpread spread =
        batch::spread_of(std::vector<double>(outcomes.begin(), outcomes.begin() + planned));
    standing.half_width = spread.ci_high - spread.mean;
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
    if (!outcome) return standing;
    outcomes.push_back(*outcome);
  }
}

double summary_outcome(const std::string& line, const std::string& outcome, char decimal_separator) {
  const TableShape& summary = run_summary_shape();
  const std::size_t column = column_index(summary, outcome);
  const std::vector<std::string> fields = split_text(std::string(without_line_end(line)), summary.separator);
  if (column >= fields.size()) return std::numeric_limits<double>::quiet_NaN();
  return decimal_field(fields[column], decimal_separator).value_or(std::numeric_limits<double>::quiet_NaN());
}

bool is_summary_outcome(const std::string& outcome) {
  const TableShape& summary = run_summary_shape();
  const std::size_t column = column_index(summary, outcome);
  return column < summary.columns.size() && column >= column_index(summary, "av_wealt");
}

std::string until_ci_text(const UntilSure& rule) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, rule.half_width);
  return rule.outcome + "=" + std::string(text, r.ptr);
}

std::string read_until_ci(const std::string& text, UntilSure& rule) {
  const auto eq = text.find('=');
  if (eq == std::string::npos || !is_summary_outcome(text.substr(0, eq)))
    return "expects OUTCOME=HALF_WIDTH with OUTCOME a statistic of the run summary such as C_in_CA, got '" + text +
           "'";
  const std::string width = text.substr(eq + 1);
  double value = 0;
  const auto r = std::from_chars(width.data(), width.data() + width.size(), value);
  if (width.empty() || r.ec != std::errc() || r.ptr != width.data() + width.size() || !std::isfinite(value) ||
      value <= 0)
    return "the half width '" + width + "' is not a number above 0";
  rule.outcome = text.substr(0, eq);
  rule.half_width = value;
  return "";
}

}  // namespace kivra::study
