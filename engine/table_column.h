#pragma once
// One column of an output table, as the table and its syntax file both know
// it: the name in the table's header line, and the format and the label that
// the statistics package reads it with. Each table lists its columns once,
// with how their fields are written; the header line and the syntax file are
// made from that list.

#include <cstddef>
#include <vector>

namespace kivra {

struct TableColumn {
  const char* name;
  const char* format;
  const char* label;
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
