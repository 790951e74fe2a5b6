#pragma once
// The lines of the tables a run writes (the detailed table, the run summary,
// the one-cycle table) read back into typed fields: integers as integers, the
// three-decimal columns as reals whatever the decimal separator the study
// recorded, an empty field as no value. A table is known by the engine's own
// list of its columns, so a column added there is read here too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/table_column.h"

namespace kivra::study {

// A field of a table: empty (the run's games leave the column so), an
// integer or a real.
using FieldValue = std::variant<std::monostate, int64_t, double>;

// One of the tables as a reader knows it: the engine's columns, the header
// line the engine writes (without its line end) and the byte between fields.
struct TableShape {
  const char* file_name;  // "kivradet.dat"
  std::vector<TableColumn> columns;
  std::string header;
  char separator;
};

const TableShape& detailed_table_shape();
const TableShape& run_summary_shape();
const TableShape& one_cycle_table_shape();

// The line without its line end: a line feed, or a carriage return and a line
// feed (the engine ends the summary's lines with the one, the other tables'
// with both).
std::string_view without_line_end(std::string_view line);

// An integer as the tables write it: an optional minus sign and digits,
// within 64 bits. Nothing for any other text.
std::optional<int64_t> integer_field(std::string_view text);

// A real as the tables write it: an optional minus sign, digits, and
// optionally `decimal_separator` and more digits; the nearest double to that
// decimal number. Nothing for any other text (a point where the study writes
// a comma, too: the table would not be the study's).
std::optional<double> decimal_field(std::string_view text, char decimal_separator);

// Reads a line (with or without its line end) of the table into `values`,
// one per column. Returns "" or why the line is not one of the table's: the
// number of fields, or the first field that is not written as its column is
// ("field 4 (av_wealt) is '0.5x', not a number with ','").
std::string read_fields(const TableShape& table, std::string_view line, char decimal_separator,
                        std::vector<FieldValue>& values);

// The position of the column named `name` in the table (from 0).
std::size_t column_index(const TableShape& table, std::string_view name);

// Whether the line (with or without its line end) is the table's header.
bool is_header(const TableShape& table, std::string_view line);

}  // namespace kivra::study
