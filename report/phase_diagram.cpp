/*
 * PhaseAxis turns a key's values or range into sorted column edges, and column_of finds a value's
 * column by binary search. PhaseDiagram adds runs one at a time into per-cell counts and sums, and
 * turns them into means and shares only when a cell is asked for. Cells are stored row by row at
 * index row × x size + column.
 */
#include "report/phase_diagram.h"

#include <algorithm>
#include <cmath>

#include "app/batch/report/replicate_statistics.h"

namespace kivra::report {

PhaseAxis PhaseAxis::of_values(std::vector<double> values) {
  PhaseAxis axis;
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (values.empty()) return axis;
  if (values.size() == 1) {
    axis.edges_ = {values[0] - 0.5, values[0] + 0.5};
    return axis;
  }
  // The outer edges sit half a neighbour gap beyond the ends: values 1, 2, 4 give edges 0.5, 1.5,
  // 3, 5.
  axis.edges_.push_back(values[0] - (values[1] - values[0]) / 2);
  for (std::size_t i = 0; i + 1 < values.size(); ++i) axis.edges_.push_back((values[i] + values[i + 1]) / 2);
  const std::size_t last = values.size() - 1;
  axis.edges_.push_back(values[last] + (values[last] - values[last - 1]) / 2);
  return axis;
}

PhaseAxis PhaseAxis::of_range(double low, double high, std::size_t bins, bool log) {
  PhaseAxis axis;
  bins = std::max<std::size_t>(1, bins);
  for (std::size_t b = 0; b <= bins; ++b) {
    const double f = static_cast<double>(b) / static_cast<double>(bins);
    axis.edges_.push_back(log ? std::exp(std::log(low) + f * (std::log(high) - std::log(low)))
                              : low + f * (high - low));
  }
  // Set exactly to high, so that rounding in the log/exp or the fraction sum cannot leave high
  // outside the axis.
  axis.edges_.back() = high;
  return axis;
}

std::optional<std::size_t> PhaseAxis::column_of(double value) const {
  // The negated comparisons also turn away NaN.
  if (edges_.empty() || !(value >= edges_.front()) || !(value <= edges_.back())) return std::nullopt;
  const auto above = std::upper_bound(edges_.begin(), edges_.end(), value);
  const std::size_t column = static_cast<std::size_t>(above - edges_.begin()) - 1;
  // A value equal to the last edge has upper_bound at the end, which gives column size(); min puts
  // it into the last column.
  return std::min(column, size() - 1);
}

PhaseDiagram::PhaseDiagram(PhaseAxis x, PhaseAxis y, double threshold)
    : x_(std::move(x)), y_(std::move(y)), threshold_(threshold), cells_(x_.size() * y_.size()) {}

void PhaseDiagram::add(double x, double y, double outcome) {
  if (std::isnan(outcome)) return;
  const std::optional<std::size_t> column = x_.column_of(x), row = y_.column_of(y);
  if (!column || !row) return;
  Sums& s = cells_[*row * x_.size() + *column];
  ++s.runs;
  s.sum += outcome;
  if (outcome >= threshold_) ++s.at_or_above;
}

PhaseCell PhaseDiagram::cell(std::size_t column, std::size_t row) const {
  const Sums& s = cells_[row * x_.size() + column];
  if (s.runs == 0) return {0, batch::kNoNumber, batch::kNoNumber};
  const double n = static_cast<double>(s.runs);
  return {s.runs, s.sum / n, static_cast<double>(s.at_or_above) / n};
}

}  // namespace kivra::report
