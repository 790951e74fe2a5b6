#pragma once
// How the runs went: for each measure of the detailed table, its mean cycle
// by cycle over the replicates of each combination, with a band of one
// standard deviation. A chart holds at most kMostLines combinations; more
// make more charts, up to kMostTrajectories combinations in all (a page of
// hundreds of charts per measure would help nobody; the outcomes' tables and
// CSV files keep every combination).

#include <vector>

#include "app/batch/report/chart_model.h"
#include "app/batch/report/folder_results.h"

namespace kivra::batch {

inline constexpr std::size_t kMostTrajectories = 120;

// The measures some run's detailed table fills, in the page's order.
std::vector<std::size_t> reported_trajectories(const FolderResults& r);

// The charts of one measure's trajectories; none when no run saved its detailed table.
std::vector<ChartModel> trajectory_charts(const FolderResults& r, std::size_t measure);

}  // namespace kivra::batch
