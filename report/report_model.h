#pragma once
// Everything a report shows, as numbers and text, before anything is drawn:
// the folder's results, and for each outcome its charts and table, for each
// trajectory its charts. The page, the pictures and the CSV files are all
// made from one model.

#include <vector>

#include "report/chart_model.h"
#include "report/folder_results.h"
#include "report/regime_model.h"
#include "report/sensitivity_section.h"

namespace kivra::batch {

struct OutcomeSection {
  std::size_t measure;
  std::vector<ChartModel> charts;  // one per key; none without keys
  OutcomeTable table;
  std::vector<StripChart> distributions;  // its runs, point by point
};

struct TrajectorySection {
  std::size_t measure;
  std::vector<ChartModel> charts;
};

struct ReportModel {
  FolderResults results;
  std::vector<OutcomeSection> outcomes;
  std::vector<TrajectorySection> trajectories;
  RegimeTable regimes;
  std::vector<PhaseChart> phases;
  SensitivitySection sensitivity;  // of a study of the sensitivity design; no keys otherwise
};

ReportModel report_model(FolderResults results, const RegimeChoices& choices = {});

// Whether some run gives the outcome the regimes are told by.
bool regime_outcome_reported(const ReportModel& model);

// Every chart of the model, outcomes first.
std::vector<const ChartModel*> charts_of(const ReportModel& model);

}  // namespace kivra::batch
