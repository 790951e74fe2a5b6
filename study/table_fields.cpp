#include "study/table_fields.h"

#include <algorithm>
#include <charconv>

#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"

namespace kivra::study {

namespace {

// A table's shape from the engine's header line: the byte after the first
// column's name is the one the engine puts between fields.
TableShape shape_of(const char* file_name, const std::vector<TableColumn>& columns, const std::string& header) {
  const std::string_view line = without_line_end(header);
  return {file_name, columns, std::string(line), line[std::string_view(columns.front().name).size()]};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten as doubles (10^22 is the last one a double holds exactly).
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::string written_as(const TableColumn& column, char decimal_separator) {
  if (column.written_as == WrittenAs::integer) return "not an integer";
  return std::string("not a number with '") + decimal_separator + "'";
}

}  // namespace

const TableShape& detailed_table_shape() {
  static const TableShape shape = shape_of(kDetailedTableName, detailed_table_columns(), detailed_table_header());
  return shape;
}

const TableShape& run_summary_shape() {
  static const TableShape shape = shape_of(kRunSummaryName, run_summary_columns(), run_summary_header());
  return shape;
}

const TableShape& one_cycle_table_shape() {
  static const TableShape shape = shape_of(kOneCycleTableName, one_cycle_table_columns(), one_cycle_table_header());
  return shape;
}

std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<int64_t> integer_field(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes a minus sign but no plus sign, as the tables write them;
  // a lone "-" or a field with anything after the digits is no integer.
  int64_t v = 0;
  const auto r = std::from_chars(begin, end, v);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

std::optional<double> decimal_field(std::string_view text, char decimal_separator) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++at;
  uint64_t digits = 0;  // every digit, the fraction's too
  int whole = 0, fraction = 0;
  for (; at < text.size() && is_digit(text[at]); ++at, ++whole) digits = digits * 10 + uint64_t(text[at] - '0');
  if (whole == 0) return std::nullopt;
  if (at < text.size() && text[at] == decimal_separator) {
    for (++at; at < text.size() && is_digit(text[at]); ++at, ++fraction)
      digits = digits * 10 + uint64_t(text[at] - '0');
    if (fraction == 0) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  // Up to 15 digits the number is exact as a double, and so is 10^fraction,
  // so their quotient is the double nearest to the decimal number.
  if (whole + fraction <= 15) {
    const double v = double(digits) / kPowersOfTen[fraction];
    return negative ? -v : v;
  }
  std::string plain(text);
  if (fraction > 0) plain[plain.size() - std::size_t(fraction) - 1] = '.';
  double v = 0;
  const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) return std::nullopt;
  return v;
}

std::string read_fields(const TableShape& table, std::string_view line, char decimal_separator,
                        std::vector<FieldValue>& values) {
  line = without_line_end(line);
  const std::size_t count = table.columns.size();
  const std::size_t fields = 1 + std::size_t(std::count(line.begin(), line.end(), table.separator));
  if (fields != count) return "it has " + std::to_string(fields) + " fields, not " + std::to_string(count);
  values.resize(count);
  std::size_t start = 0;
  for (std::size_t field = 0; field < count; ++field) {
    std::size_t end = line.find(table.separator, start);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view text = line.substr(start, end - start);
    start = end + 1;
    const TableColumn& column = table.columns[field];
    if (text.empty()) {
      values[field] = std::monostate();
      continue;
    }
    if (column.written_as == WrittenAs::integer) {
      if (const std::optional<int64_t> v = integer_field(text)) {
        values[field] = *v;
        continue;
      }
    } else if (const std::optional<double> v = decimal_field(text, decimal_separator)) {
      values[field] = *v;
      continue;
    }
    return "field " + std::to_string(field + 1) + " (" + column.name + ") is '" + std::string(text) + "', " +
           written_as(column, decimal_separator);
  }
  return "";
}

std::size_t column_index(const TableShape& table, std::string_view name) {
  const auto at = std::find_if(table.columns.begin(), table.columns.end(),
                               [&](const TableColumn& c) { return name == c.name; });
  return static_cast<std::size_t>(at - table.columns.begin());
}

bool is_header(const TableShape& table, std::string_view line) { return without_line_end(line) == table.header; }

}  // namespace kivra::study
