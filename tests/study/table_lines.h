#pragma once
// Lines of the tables a run writes, made up for the tests of their readers.

#include <string>
#include <vector>

#include "study/table_fields.h"

namespace kivra::study {

// A line of `table` whose field i is `texts[i]`, or "7" for an integer column
// and "1" SEP "250" for a decimal one when `texts` stops short; ended as the
// engine ends the table's lines unless `line_end` is given.
inline std::string line_of(const TableShape& table, char decimal_separator, const std::vector<std::string>& texts = {},
                           const char* line_end = nullptr) {
  std::string line;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i) line += table.separator;
    if (i < texts.size())
      line += texts[i];
    else if (table.columns[i].written_as == WrittenAs::integer)
      line += "7";
    else
      line += std::string("1") + decimal_separator + "250";
  }
  return line + (line_end ? line_end : &table == &run_summary_shape() ? "\n" : "\r\n");
}

}  // namespace kivra::study
