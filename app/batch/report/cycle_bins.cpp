/*
 * Folds a trajectory in one cycle at a time, keeping sums per bin of equal width, and halves the
 * bins by merging pairs whenever all kMostTrajectoryPoints are full. points() turns each bin into
 * a chart point. add must be called once per cycle, in order, because a bin's cycles follow only
 * from its index and width_.
 */
#include "app/batch/report/cycle_bins.h"

#include <algorithm>
#include <cmath>

namespace kivra::batch {

void CycleBins::add(const RunningSpread& runs_at_cycle) {
  // Bins are full only when the last bin has just closed. With 2048 bins of width 1 and cycles_
  // 2048, the merge leaves 1024 bins of width 2, and cycle 2049 then opens bin 1024.
  if (cycles_ / width_ == bins_.size() && bins_.size() == kMostTrajectoryPoints) {
    // Full: every two neighbours become one, and each bin holds twice the cycles.
    for (std::size_t i = 0; i < bins_.size() / 2; ++i) {
      const Bin& a = bins_[2 * i];
      const Bin& b = bins_[2 * i + 1];
      Bin merged{a.sum_of_means + b.sum_of_means, a.sum_of_variances + b.sum_of_variances,
                 a.with_mean + b.with_mean, a.with_variance + b.with_variance, a.fewest_runs};
      // fewest_runs counts only cycles with a mean, so a half with no mean leaves the other half's
      // value.
      if (b.with_mean > 0) merged.fewest_runs = a.with_mean > 0 ? std::min(a.fewest_runs, b.fewest_runs) : b.fewest_runs;
      bins_[i] = merged;
    }
    bins_.resize(bins_.size() / 2);
    width_ *= 2;
  }
  if (cycles_ / width_ == bins_.size()) bins_.emplace_back();
  Bin& bin = bins_.back();
  ++cycles_;
  // A cycle no run reached still widens the bin but adds no mean.
  if (runs_at_cycle.count() == 0) return;
  bin.fewest_runs = bin.with_mean > 0 ? std::min(bin.fewest_runs, runs_at_cycle.count()) : runs_at_cycle.count();
  bin.sum_of_means += runs_at_cycle.mean();
  ++bin.with_mean;
  if (runs_at_cycle.count() > 1) {
    bin.sum_of_variances += runs_at_cycle.variance();
    ++bin.with_variance;
  }
}

std::vector<ChartPoint> CycleBins::points() const {
  std::vector<ChartPoint> points;
  for (std::size_t i = 0; i < bins_.size(); ++i) {
    const Bin& bin = bins_[i];
    if (bin.with_mean == 0) continue;
    // Cycles count from 1, and the last bin may be cut short. With width 4 and cycles_ 10, bin 2
    // spans cycles 9 to 10, so x is 9.5.
    const std::size_t first = i * width_ + 1, last = std::min((i + 1) * width_, cycles_);
    ReplicateSpread s;
    s.n = bin.fewest_runs;
    s.mean = bin.sum_of_means / static_cast<double>(bin.with_mean);
    if (bin.with_variance > 0) s.sd = std::sqrt(bin.sum_of_variances / static_cast<double>(bin.with_variance));
    points.push_back({static_cast<double>(first + last) / 2, s});
  }
  return points;
}

}  // namespace kivra::batch
