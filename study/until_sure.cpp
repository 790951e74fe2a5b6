#include "study/until_sure.h"

#include <algorithm>
#include <cmath>

#include "app/batch/report/replicate_statistics.h"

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

}  // namespace kivra::study
