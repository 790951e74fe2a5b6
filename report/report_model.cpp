/*
 * Builds the whole report model from one folder's results. report_model moves the results into the
 * model and then makes each part from that copy: a section per reported outcome (charts, table,
 * strips), the sensitivity section over the outcomes that got a section, the regime table, phase
 * diagrams only when the regime outcome is among the sections, and the trajectory charts.
 * charts_of then lists every outcome chart before every trajectory chart.
 */
#include "report/report_model.h"

#include <algorithm>

#include "report/outcome_charts.h"
#include "report/trajectory_charts.h"

namespace kivra::batch {

ReportModel report_model(FolderResults results, const RegimeChoices& choices) {
  ReportModel model;
  model.results = std::move(results);
  // From here on only `r`, the model's own copy, is read, because `results` has been moved from.
  const FolderResults& r = model.results;
  for (std::size_t m : reported_outcomes(r))
    model.outcomes.push_back({m, outcome_charts(r, m), outcome_table(r, m), strip_charts(r, m, choices)});
  // Only outcomes that got a section reach the sensitivity section, in the same order.
  std::vector<std::size_t> outcomes;
  for (const OutcomeSection& s : model.outcomes) outcomes.push_back(s.measure);
  model.sensitivity = sensitivity_section(r, outcomes);
  model.regimes = regime_table(r, choices);
  // A regime outcome that no run gives has no diagram to draw.
  if (regime_outcome_reported(model)) model.phases = phase_charts(r, choices);
  for (std::size_t m : reported_trajectories(r)) model.trajectories.push_back({m, trajectory_charts(r, m)});
  return model;
}

bool regime_outcome_reported(const ReportModel& model) {
  return std::any_of(model.outcomes.begin(), model.outcomes.end(),
                     [&](const OutcomeSection& s) { return s.measure == model.regimes.choices.measure; });
}

std::vector<const ChartModel*> charts_of(const ReportModel& model) {
  std::vector<const ChartModel*> charts;
  for (const OutcomeSection& s : model.outcomes)
    for (const ChartModel& c : s.charts) charts.push_back(&c);
  for (const TrajectorySection& s : model.trajectories)
    for (const ChartModel& c : s.charts) charts.push_back(&c);
  return charts;
}

}  // namespace kivra::batch
