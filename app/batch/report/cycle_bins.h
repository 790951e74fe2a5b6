#pragma once
// A trajectory over the replicates, cycle by cycle, in a bounded number of
// points: while a run's cycles fit, one point per cycle; past that,
// neighbouring points merge in pairs, so that every point stands for the
// same number of cycles (a power of two) and memory holds at most
// kMostTrajectoryPoints points however long the detailed tables are.

#include <cstddef>
#include <vector>

#include "app/batch/report/chart_model.h"
#include "app/batch/report/replicate_statistics.h"

namespace kivra::batch {

inline constexpr std::size_t kMostTrajectoryPoints = 2048;

class CycleBins {
 public:
  // The next cycle: the measure's values of the runs that reached it.
  void add(const RunningSpread& runs_at_cycle);

  std::size_t cycles() const { return cycles_; }
  std::size_t cycles_per_point() const { return width_; }

  // A point for every bin in which some run gave a number: x the middle of
  // its cycles (counted from 1); n the fewest runs at any of them; the mean
  // of their means; and as SD the root of the mean of their variances (the
  // spread between runs, not along the cycles; no number where no cycle had
  // two runs). With one cycle per point these are that cycle's numbers.
  std::vector<ChartPoint> points() const;

 private:
  struct Bin {
    double sum_of_means = 0, sum_of_variances = 0;
    std::size_t with_mean = 0, with_variance = 0;
    std::size_t fewest_runs = 0;  // among the cycles with a mean
  };
  std::vector<Bin> bins_;
  std::size_t width_ = 1;  // cycles per bin
  std::size_t cycles_ = 0;
};

}  // namespace kivra::batch
