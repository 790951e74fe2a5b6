#pragma once
// Everything a report shows, as numbers and text, before anything is drawn:
// the folder's results, and for each outcome its charts and table, for each
// trajectory its charts. The page, the pictures and the CSV files are all
// made from one model.

#include <vector>

#include "report/chart_model.h"
#include "report/folder_results.h"

namespace kivra::batch {

struct OutcomeSection {
  std::size_t measure;
  std::vector<ChartModel> charts;  // one per key; none without keys
  OutcomeTable table;
};

struct TrajectorySection {
  std::size_t measure;
  std::vector<ChartModel> charts;
};

struct ReportModel {
  FolderResults results;
  std::vector<OutcomeSection> outcomes;
  std::vector<TrajectorySection> trajectories;
};

ReportModel report_model(FolderResults results);

// Every chart of the model, outcomes first.
std::vector<const ChartModel*> charts_of(const ReportModel& model);

}  // namespace kivra::batch
