#pragma once
// Whether a run was still changing when it ended: the trend of an outcome
// over the last fifth of its trajectory (the detailed table's rows), as the
// rise of the least-squares line across those rows, against a threshold.
// A run still drifting has not settled into its regime, and its outcome says
// less than its page makes it seem.

#include <cstddef>

namespace kivra::report {

// The threshold a report starts from, for a share (0 to 1): a rise or fall
// of more than 0.05 across the last fifth. Traits (0 to 10) take ten times it.
inline constexpr double kDefaultTrendThreshold = 0.05;

// Fed the rows one at a time, in order, so a long table is never held.
class LastFifthTrend {
 public:
  // `rows`: the run's rows (its cycles). The last fifth is its last rows/5
  // rows, and at least the last two.
  explicit LastFifthTrend(std::size_t rows);

  // Row `row` (numbered from 1 in the table's order) with its value; rows
  // before the last fifth and values that are no number are passed over.
  void add(std::size_t row, double value);

  // The line's rise from the first to the last row of the last fifth; no
  // number below two values.
  double change() const;

 private:
  std::size_t first_row_;
  std::size_t last_row_;
  double n_ = 0, sx_ = 0, sy_ = 0, sxx_ = 0, sxy_ = 0;  // x counted from first_row_
};

// A change beyond the threshold, up or down.
bool still_changing(double change, double threshold);

}  // namespace kivra::report
