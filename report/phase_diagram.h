#pragma once
// The phase diagram of two swept keys: for each cell of their values, the
// mean of an outcome over the runs in it and the share of those runs at or
// above the regime threshold. A grid's keys give one column per value; the
// keys of a sampled design are cut into bins.

#include <cstddef>
#include <optional>
#include <vector>

namespace kivra::report {

// How one key's values fall into the diagram's columns (or rows).
class PhaseAxis {
 public:
  // One column per value, in increasing order (a grid's listed values, or
  // every integer of a small integer range); the columns meet halfway between
  // neighbouring values. No values, no column.
  static PhaseAxis of_values(std::vector<double> values);
  // `bins` columns of equal width from low to high, on a log scale when
  // asked (low > 0 then); high belongs to the last column.
  static PhaseAxis of_range(double low, double high, std::size_t bins, bool log);

  std::size_t size() const { return edges_.empty() ? 0 : edges_.size() - 1; }
  // The column of a value; nothing outside the axis.
  std::optional<std::size_t> column_of(double value) const;
  // The ends of a column, for its label.
  double lower(std::size_t column) const { return edges_[column]; }
  double upper(std::size_t column) const { return edges_[column + 1]; }

 private:
  std::vector<double> edges_;
};

struct PhaseCell {
  std::size_t runs = 0;  // runs in the cell that gave a number
  double mean;           // no number without runs
  double share_at_or_above;
};

// Built one run at a time, so the runs of a large study are never held.
class PhaseDiagram {
 public:
  PhaseDiagram(PhaseAxis x, PhaseAxis y, double threshold);

  // A run with its two keys' values and its outcome; a run outside the axes
  // or without a number is not counted.
  void add(double x, double y, double outcome);

  const PhaseAxis& x() const { return x_; }
  const PhaseAxis& y() const { return y_; }
  PhaseCell cell(std::size_t column, std::size_t row) const;

 private:
  struct Sums {
    std::size_t runs = 0, at_or_above = 0;
    double sum = 0;
  };
  PhaseAxis x_, y_;
  double threshold_;
  std::vector<Sums> cells_;  // row by row
};

}  // namespace kivra::report
