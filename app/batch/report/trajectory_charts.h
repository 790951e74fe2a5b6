#pragma once
// How the runs went: for each measure of the detailed table, its mean cycle
// by cycle over the replicates of each combination, drawn thin, and the same
// smoothed by a centred moving average, drawn thick in a band of one
// standard deviation smoothed alike. A chart holds at most kMostLines
// combinations; more make more charts ("1 of 3"), up to kMostTrajectories
// combinations in all (a page of hundreds of charts per measure would help
// nobody; the outcomes' tables and CSV files keep every combination). Every
// part of a split chart gives a combination the same colour and the same
// scale.

#include <vector>

#include "app/batch/report/chart_model.h"
#include "app/batch/report/folder_results.h"

namespace kivra::batch {

inline constexpr std::size_t kMostTrajectories = 120;

// The measures some run's detailed table fills, in the page's order.
std::vector<std::size_t> reported_trajectories(const FolderResults& r);

// The charts of one measure's trajectories; none when no run saved its detailed table.
std::vector<ChartModel> trajectory_charts(const FolderResults& r, std::size_t measure);

// The half-width of the moving average, in cycles, for lines of up to
// `cycles` cycles: a fiftieth of them in all (12 on either side of 1 200
// cycles); none below 10 cycles.
std::size_t smoothing_half_width(std::size_t cycles);

// The centred moving averages of the points' means and SDs over `half_width`
// points on either side (fewer at the ends), into each point's smoothed_mean
// and smoothed_sd.
void smooth(std::vector<ChartPoint>& points, std::size_t half_width);

}  // namespace kivra::batch
