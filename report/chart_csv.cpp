/*
 * Turns chart and table models into CSV text. Each line holds the quoted texts, then the numbers
 * as csv_number writes them, then any trailing texts, so a header built from the same key lists
 * lines up with its rows.
 */
#include "report/chart_csv.h"

#include <charconv>
#include <cmath>

namespace kivra::batch {

namespace {

// A text field, quoted when it holds a comma, a quote or a line end.
std::string csv_text(const std::string& text) {
  // A field such as a"b,c becomes "a""b,c": each quote is doubled and the whole is wrapped in
  // quotes. Fields without these characters pass unchanged.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string csv_line(const std::vector<std::string>& texts, const std::vector<double>& numbers,
                     const std::vector<std::string>& texts_after) {
  std::vector<std::string> fields;
  for (const std::string& t : texts) fields.push_back(csv_text(t));
  for (double v : numbers) fields.push_back(csv_number(v));
  for (const std::string& t : texts_after) fields.push_back(csv_text(t));
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += fields[i];
  }
  // Every line, header included, ends in a bare \n.
  return line + "\n";
}

namespace {

std::vector<std::string> band_columns(Band band) {
  if (band == Band::ci95) return {"ci95_low", "ci95_high"};
  return {"mean_minus_sd", "mean_plus_sd"};
}

}  // namespace

std::string csv_number(double value) {
  if (std::isnan(value)) return "";
  char text[32];
  // No number (NaN) becomes an empty field. to_chars without a precision writes the shortest text
  // that reads back to the same double, so 0.1 is written as "0.1".
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

std::string csv_of_chart(const ChartModel& chart) {
  std::vector<std::string> header = chart.line_keys;
  header.push_back(chart.x_column);
  for (const char* c : {"n", "mean", "sd"}) header.push_back(c);
  for (const std::string& c : band_columns(chart.band)) header.push_back(c);
  if (chart.smoothed)
    for (const char* c : {"smoothed_mean", "smoothed_minus_sd", "smoothed_plus_sd"}) header.push_back(c);
  std::string csv = csv_line(header);
  for (const ChartLine& l : chart.lines)
    for (const ChartPoint& p : l.points) {
      // This order must match the header built above: x, n, mean, sd, then the band's edges, whose
      // column names band_columns picks for the chart's band.
      std::vector<double> numbers = {p.x,         static_cast<double>(p.spread.n), p.spread.mean,
                                     p.spread.sd, band_low(p, chart.band),         band_high(p, chart.band)};
      if (chart.smoothed) numbers.insert(numbers.end(), {p.smoothed_mean, smoothed_low(p), smoothed_high(p)});
      csv += csv_line(l.key_values, numbers);
    }
  return csv;
}

std::string csv_of_table(const OutcomeTable& table) {
  std::vector<std::string> header = table.keys;
  for (const char* c : {"n", "mean", "sd", "ci95_low", "ci95_high"}) header.push_back(c);
  std::string csv = csv_line(header);
  for (const OutcomeTable::Row& row : table.rows) {
    const ReplicateSpread& s = row.spread;
    // Tables always give the confidence interval, whatever band a chart uses.
    csv += csv_line(row.key_values, {static_cast<double>(s.n), s.mean, s.sd, s.ci_low, s.ci_high});
  }
  return csv;
}

}  // namespace kivra::batch
