/*
 * Builds the report's sensitivity part: for each requested outcome it places every run's value in
 * the design's run order, passes these to the Sobol estimator with a bootstrap seed taken from the
 * study's seed and the outcome's name, and turns each estimate into CSV lines. sensitivity_section
 * returns a section with no keys and no tables for a folder without a sweep or plan, or whose
 * design is not the sensitivity design.
 */
#include "report/sensitivity_section.h"

#include "report/bootstrap_interval.h"
#include "report/chart_csv.h"
#include "report/regime_choices.h"

namespace kivra::batch {

report::SensitivityRuns sensitivity_runs(const FolderResults& r, std::size_t measure) {
  report::SensitivityRuns runs;
  const study::StudyPlan& plan = *r.plan;
  runs.keys = plan.ranges.size();
  runs.base_rows = plan.design.n;
  runs.replicates = study::replicate_block(study::study_of(plan));
  // Every slot starts as no number, so a run absent from the combinations, or with a run number
  // past the end, causes its whole base row to be left out by the estimator. For example, 10 base
  // rows, 3 keys and 2 replicates give 10 * 5 * 2 = 100 slots.
  runs.outcomes.assign(runs.base_rows * (runs.keys + 2) * static_cast<std::size_t>(runs.replicates), kNoNumber);
  // A run's index is its place in the design's order: point by point, replicate by replicate.
  for (const ReportCombination& c : r.combinations)
    for (std::size_t i = 0; i < c.runs.size(); ++i)
      if (c.run_numbers.at(i) < runs.outcomes.size()) runs.outcomes[c.run_numbers[i]] = c.runs[i][measure];
  return runs;
}

SensitivitySection sensitivity_section(const FolderResults& r, const std::vector<std::size_t>& outcomes) {
  SensitivitySection section;
  // Checked before the plan is used, because sensitivity_runs dereferences the plan without
  // checking.
  if (!r.sweep || !r.plan || r.plan->design.kind != study::DesignKind::sensitivity) return section;
  for (const study::KeyRange& k : r.plan->ranges) section.keys.push_back(k.key.name());
  section.base_rows = r.plan->design.n;
  section.replicates = study::replicate_block(study::study_of(*r.plan));
  section.common_seeds = r.plan->common_seeds;
  for (std::size_t m : outcomes) {
    const std::string name = outcome_name(m);
    // The interval seed depends on the outcome's name as well as the study's seed, so rerunning
    // the report on the same runs gives the same intervals for each outcome.
    section.tables.push_back({"sensitivity_" + name, m,
                              report::sensitivity_indices(sensitivity_runs(r, m),
                                                          report::interval_seed(r.seed, "sensitivity|" + name))});
  }
  return section;
}

std::string csv_of_sensitivity(const SensitivitySection& section, const SensitivityTable& table) {
  std::string csv = csv_line({"key", "first_order", "first_order_low", "first_order_high",
                              "first_order_cannot_be_told_from_zero", "total", "total_low", "total_high",
                              "total_cannot_be_told_from_zero", "rows_used", "rows_left_out", "parameters_variance",
                              "seed_variance", "seed_share", "corrected_for_seeds"});
  const report::SensitivityEstimate& e = table.estimate;
  for (std::size_t k = 0; k < section.keys.size(); ++k) {
    // An estimate that stopped early, with no_estimate set, has empty index lists; each key still
    // gets a line, with its indices left as no number.
    const report::IndexEstimate first = k < e.first_order.size() ? e.first_order[k] : report::IndexEstimate{};
    const report::IndexEstimate total = k < e.total.size() ? e.total[k] : report::IndexEstimate{};
    csv += csv_line({section.keys[k]},
                    {first.value, first.low, first.high, first.cannot_be_told_from_zero ? 1.0 : 0.0, total.value,
                     total.low, total.high, total.cannot_be_told_from_zero ? 1.0 : 0.0,
                     static_cast<double>(e.rows_used), static_cast<double>(e.rows_left_out), e.parameters_variance,
                     e.seed_variance, e.seed_share, e.corrected_for_seeds ? 1.0 : 0.0});
  }
  return csv;
}

}  // namespace kivra::batch
