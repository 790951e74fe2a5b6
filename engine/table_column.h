#pragma once
// One column of an output table, as the table, its syntax file and the study
// database know it: the name in the table's header line, the format and the
// label that the statistics package reads it with, and how its numbers are
// written. Each table lists its columns once, with how their fields are
// written; the header line, the syntax file and the database's columns are
// made from that list.

#include <cstddef>
#include <vector>

namespace kivra {

// How a column's fields are written when they are not empty: integers
// (flags too, as 0 or 1) in decimal, or reals with three decimals and the
// locale's decimal separator.
enum class WrittenAs { integer, three_decimals };

struct TableColumn {
  const char* name;
  const char* format;
  const char* label;
  WrittenAs written_as;
};

// The descriptions of a table's columns, in order, from its own list (whose
// entries hold theirs as `about`).
template <class Column, std::size_t N>
std::vector<TableColumn> descriptions(const Column (&columns)[N]) {
  std::vector<TableColumn> about;
  for (const Column& c : columns) about.push_back(c.about);
  return about;
}

}  // namespace kivra
