/*
 * Walks each point's replicates in order through standing_of_replicates, verifying each run only
 * when the walk asks for it. Every check is kept in checked, by run index. Each point's needed
 * runs are then its replicates 0 up to standing.replicates - 1, done or not. Standings and
 * reached_max are totalled the same way study_standing totals them.
 */
#include "study/until_sure_runs.h"

#include "study/run_numbering.h"

namespace kivra::study {

NeededRuns needed_runs(const StudyPlan& plan, const RunVerifier& verify) {
  NeededRuns found;
  const UntilSure& rule = *plan.until_sure;
  const RunPlan runs = runs_of(plan);
  const Replication& replication = runs.replication();
  for (std::size_t p = 0; p < runs.combinations(); ++p) {
    const PointStanding standing = standing_of_replicates(rule, [&](int r) -> std::optional<double> {
      const std::size_t index = run_index(replication, p, r);
      CheckedRun& checked = found.checked[index];
      // A run that is not done ends its point's walk. A done run whose line lacks the outcome
      // gives NaN.
      checked.check = verify(index, checked.summary_line);
      if (checked.check.state != RunCheck::done) return std::nullopt;
      return summary_outcome(checked.summary_line, rule.outcome, plan.decimal_separator);
    });
    for (int r = 0; r < standing.replicates; ++r) found.runs.push_back(run_index(replication, p, r));
    found.standing.points.push_back(standing);
    if (standing.progress == PointProgress::needs_round) found.standing.finished = false;
    if (standing.progress == PointProgress::reached_max) found.standing.reached_max.push_back(p);
  }
  return found;
}

const CheckedRun* checked_run(const NeededRuns& needed, std::size_t index) {
  const auto at = needed.checked.find(index);
  return at == needed.checked.end() ? nullptr : &at->second;
}

}  // namespace kivra::study
