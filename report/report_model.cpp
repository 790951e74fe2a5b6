#include "report/report_model.h"

#include "report/outcome_charts.h"
#include "report/trajectory_charts.h"

namespace kivra::batch {

ReportModel report_model(FolderResults results) {
  ReportModel model;
  model.results = std::move(results);
  const FolderResults& r = model.results;
  for (std::size_t m : reported_outcomes(r)) model.outcomes.push_back({m, outcome_charts(r, m), outcome_table(r, m)});
  for (std::size_t m : reported_trajectories(r)) model.trajectories.push_back({m, trajectory_charts(r, m)});
  return model;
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
