#pragma once
// Writing a table file so that every failure is reported: each call checks the
// system's answer and throws TableError naming the file and the reason. What
// was flushed before a failure stays on disk.

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "engine/simulation.h"

namespace kivra {

// The table's place in the run's output folder.
std::string table_path(const OutputPlace& output, const char* file_name);

// Temporary files that become a table or a file of an output folder begin
// with this, so that whoever cleans up after a killed process knows them.
inline constexpr const char* kTemporaryPrefix = ".kivra-tmp-";

// Creates a new file beside `path` under a name nobody can guess in advance
// (exclusively, never through a symbolic link) for writing; returns its
// descriptor, or -1 with errno set. Its name goes to `created`.
int create_unpredictable_file(const std::string& path, std::string& created);

// Creates the file, or empties it if it exists; a FIFO without a reader
// fails at once (ENXIO) instead of waiting.
std::FILE* create_table(const std::string& path);
void put_text(std::FILE* f, const std::string& path, std::string_view text);
void flush_table(std::FILE* f, const std::string& path);
// Closes the file in every case; throws when the last buffered bytes did not reach it.
void close_table(std::FILE* f, const std::string& path);

// One line of a table being built field by field: separators between fields,
// a flush after each group of fields, the line end after the last.
class TableLine {
 public:
  TableLine(std::FILE* f, const std::string& path, char separator) : f_(f), path_(path), sep_(separator) {}
  // An empty text is an empty field: the separators keep the line's field count.
  void field(std::string_view text);
  void end_group() { flush_table(f_, path_); }
  void end_line(std::string_view line_end);

 private:
  std::FILE* f_;
  const std::string& path_;
  char sep_;
  bool first_ = true;
};

// A table written within one step: closed when it goes out of scope, also
// when a write has failed.
class TableFile {
 public:
  TableFile(std::FILE* f, std::string path) : f_(f), path_(std::move(path)) {}
  ~TableFile();
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  std::FILE* file() const { return f_; }
  const std::string& path() const { return path_; }
  void put(std::string_view text) { put_text(f_, path_, text); }
  void close();

 private:
  std::FILE* f_;
  std::string path_;
};

}  // namespace kivra
