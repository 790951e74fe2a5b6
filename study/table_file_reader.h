#pragma once
// A table file of a run read row by row into typed fields, so that a table of
// any length is read in the memory of one line. The file is opened only when
// it is a regular file (never through a symbolic link); its first line must
// be the table's header and every line must end with a line end, or the
// reader stops and says where.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "study/table_fields.h"

namespace kivra::study {

class TableFileReader {
 public:
  TableFileReader(const std::filesystem::path& path, const TableShape& table, char decimal_separator);
  ~TableFileReader();
  TableFileReader(const TableFileReader&) = delete;
  TableFileReader& operator=(const TableFileReader&) = delete;

  // The next row into `values`; false at the end of the table, or when the
  // file cannot be read or a line is not one of the table's (problem() says so).
  bool next(std::vector<FieldValue>& values);
  // "" or "PATH: line N: why".
  const std::string& problem() const { return problem_; }
  // The number of rows read.
  std::size_t rows() const { return rows_; }

 private:
  bool fail(const std::string& why);
  bool read_line();

  std::string path_;
  const TableShape& table_;
  char decimal_separator_;
  std::FILE* file_ = nullptr;
  char* line_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;
  std::size_t line_number_ = 0;
  std::size_t rows_ = 0;
  std::string problem_;
};

}  // namespace kivra::study
