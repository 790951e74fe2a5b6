#pragma once
// The report's CSV files as the tests read them back: each line split at its
// commas (no field of the report's files holds one), an empty field a NaN.

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace kivra::testing {

using CsvRow = std::vector<std::string>;

inline std::vector<CsvRow> csv_rows_of(const std::string& csv) {
  std::vector<CsvRow> rows;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    CsvRow row;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      row.push_back(line.substr(start, comma - start));
    row.push_back(line.substr(start));
    rows.push_back(row);
  }
  return rows;
}

inline double csv_number(const std::string& field) {
  return field.empty() ? NAN : std::strtod(field.c_str(), nullptr);
}

}  // namespace kivra::testing
