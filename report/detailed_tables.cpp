/*
 * Reads the detailed tables of a combination's runs side by side. All files are opened first; then
 * each pass takes one row from every table still open and pools that cycle's values per measure
 * across the runs. The pooled spreads feed the trajectories, and each run's row numbers and values
 * feed its last-fifth trend. At the end it gives, per run, whether any row was read and its last
 * agents count. Tables are tab-separated with a header line, and a column maps to a measure when
 * its name equals that measure's detail_column.
 */
#include "report/detailed_tables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/file_reading.h"
#include "report/trajectory_trend.h"

namespace kivra::batch {

namespace fs = std::filesystem;

namespace {

// Marks a column whose header names no measure.
constexpr int kNotWanted = -1;

// One table being read: its file and which measure each column holds.
class OpenTable {
 public:
  OpenTable() = default;
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;
  ~OpenTable() { close(); }

  // Opens the file and reads its header. "" when it is open or simply has no
  // table to give; the reason when the system refused to open it.
  std::string open(const fs::path& file) {
    ReadableFile table(file, false);
    const int error = table.opened().error;
    // Only running out of file descriptors counts as a failure. Any other error in opening leaves
    // the table closed, as one with no rows.
    if (error == EMFILE || error == ENFILE) return file.string() + ": " + std::strerror(error);
    if (!table.opened().ok()) return "";
    const int fd = table.release();
    // If fdopen fails, no FILE owns the descriptor, so it is closed here.
    if (!(f_ = ::fdopen(fd, "rb"))) {
      ::close(fd);
      return "";
    }
    if (!next_line()) {
      close();
      return "";
    }
    // If two measures share a detail_column, the later one in measures() takes the column.
    for_each_field([&](std::string_view name) {
      int measure = kNotWanted;
      for (std::size_t m = 0; m < kMeasureCount; ++m)
        if (name == measures()[m].detail_column) measure = static_cast<int>(m);
      measure_at_.push_back(measure);
    });
    return "";
  }

  bool is_open() const { return f_ != nullptr; }
  std::size_t rows() const { return rows_; }
  double agents_at_end() const { return last_[kAgentsMeasure]; }
  // The measure's value in the row read last.
  double last(std::size_t measure) const { return last_[measure]; }

  // The next row's values into `at_cycle`, by measure; false (and closed) at the table's end.
  bool read_row(char decimal_separator, std::array<RunningSpread, kMeasureCount>& at_cycle,
                std::array<bool, kMeasureCount>& filled) {
    if (!f_) return false;
    if (!next_line()) {
      close();
      return false;
    }
    std::size_t column = 0;
    // Reset on each row, so a measure whose column a short row lacks reads as no number rather
    // than the previous row's value.
    last_.fill(kNoNumber);
    for_each_field([&](std::string_view field) {
      const int m = column < measure_at_.size() ? measure_at_[column] : kNotWanted;
      ++column;
      if (m == kNotWanted) return;
      const double v = table_number(field, decimal_separator);
      at_cycle[static_cast<std::size_t>(m)].add(v);
      if (!std::isnan(v)) filled[static_cast<std::size_t>(m)] = true;
      last_[static_cast<std::size_t>(m)] = v;
    });
    ++rows_;
    return true;
  }

 private:
  bool next_line() {
    const ssize_t n = ::getline(&line_, &capacity_, f_);
    if (n < 0) return false;
    length_ = static_cast<std::size_t>(n);
    while (length_ > 0 && (line_[length_ - 1] == '\n' || line_[length_ - 1] == '\r')) --length_;
    return true;
  }

  template <typename F>
  void for_each_field(F&& take) const {
    const std::string_view text(line_, length_);
    for (std::size_t start = 0;;) {
      const std::size_t tab = text.find('\t', start);
      take(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) return;
      start = tab + 1;
    }
  }

  // Leaves everything empty, so calling it again from the destructor after the table's end does
  // nothing more.
  void close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    std::free(line_);
    line_ = nullptr;
    capacity_ = 0;
  }

  std::FILE* f_ = nullptr;
  char* line_ = nullptr;
  std::size_t capacity_ = 0, length_ = 0;
  std::vector<int> measure_at_;  // by column
  std::size_t rows_ = 0;
  std::array<double, kMeasureCount> last_ = filled_with_no_number();

  static std::array<double, kMeasureCount> filled_with_no_number() {
    std::array<double, kMeasureCount> a;
    a.fill(kNoNumber);
    return a;
  }
};

}  // namespace

TablesRead read_tables_in_step(const std::vector<fs::path>& files, char decimal_separator,
                               Trajectories* trajectories, const TrendWanted* trend) {
  TablesRead result;
  std::vector<report::LastFifthTrend> trends;
  if (trend)
    for (std::size_t i = 0; i < files.size(); ++i) trends.emplace_back(trend->rows.at(i));
  std::vector<OpenTable> tables(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (std::string why = tables[i].open(files[i]); !why.empty()) {
      result.failure = why + " (the detailed tables of a combination's " + std::to_string(files.size()) +
                       " runs are read together; ulimit -n sets how many files may be open)";
      return result;
    }
  }
  // With runs of 3 and 5 rows, the fourth and fifth passes pool the second run alone. The loop
  // ends at the first pass that reads no row.
  for (bool any = true; any;) {
    any = false;
    std::array<RunningSpread, kMeasureCount> at_cycle{};
    for (std::size_t i = 0; i < tables.size(); ++i) {
      OpenTable& t = tables[i];
      if (!t.read_row(decimal_separator, at_cycle, result.filled)) continue;
      any = true;
      // rows() counts from 1, so the trend gets the row's number after the row is read.
      if (trend) trends[i].add(t.rows(), t.last(trend->measure));
    }
    if (any && trajectories)
      for (std::size_t m = 0; m < kMeasureCount; ++m) (*trajectories)[m].add(at_cycle[m]);
  }
  for (const OpenTable& t : tables) {
    result.read.push_back(t.rows() > 0);
    result.agents_at_end.push_back(t.rows() > 0 ? t.agents_at_end() : kNoNumber);
  }
  // A table of more or fewer rows than its run's cycles is not the run's
  // whole trajectory: no trend.
  for (std::size_t i = 0; i < trends.size(); ++i)
    result.last_fifth_change.push_back(trend->rows[i] > 0 && tables[i].rows() == trend->rows[i]
                                           ? trends[i].change()
                                           : kNoNumber);
  return result;
}

}  // namespace kivra::batch
