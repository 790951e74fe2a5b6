/*
 * Opens a run's table file, checks its first line against the table's header, then gives one typed
 * row per next() call, reusing a single getline buffer for every line. Any failure (opening,
 * reading, a line cut short, a field that does not read) is kept in problem_ behind the path. Once
 * problem_ is set, read_line() refuses, so every later next() returns false.
 */
#include "study/table_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/file_reading.h"

namespace kivra::study {

TableFileReader::TableFileReader(const std::filesystem::path& path, const TableShape& table, char decimal_separator)
    : path_(path.string()), table_(table), decimal_separator_(decimal_separator) {
  ReadableFile file(path, false);
  switch (file.opened().problem) {
    case FileProblem::none: break;
    case FileProblem::folder:
    case FileProblem::not_regular: fail("not a regular file"); return;
    default: fail(std::strerror(file.opened().error)); return;
  }
  // From here the reader owns the descriptor: fdopen takes it over, and when fdopen fails it is
  // closed here instead.
  const int fd = file.release();
  file_ = ::fdopen(fd, "rb");
  if (!file_) {
    fail(std::strerror(errno));
    ::close(fd);
    return;
  }
  // A false with no problem means the end of the file came before any line, that is, an empty
  // file.
  if (!read_line()) {
    if (problem_.empty()) fail("the file is empty: it has no header");
    return;
  }
  if (!is_header(table_, std::string_view(line_, length_)))
    fail("line 1 is not the header of " + std::string(table_.file_name));
}

TableFileReader::~TableFileReader() {
  std::free(line_);
  if (file_) std::fclose(file_);
}

bool TableFileReader::fail(const std::string& why) {
  problem_ = path_ + ": " + why;
  return false;
}

bool TableFileReader::read_line() {
  if (!file_ || !problem_.empty()) return false;
  // Cleared so that a stream error that leaves errno at 0 reports EIO rather than a code left over
  // from an earlier call.
  errno = 0;
  const ssize_t n = ::getline(&line_, &capacity_, file_);
  if (n < 0) {
    if (std::ferror(file_)) return fail(std::strerror(errno ? errno : EIO));
    return false;
  }
  length_ = static_cast<std::size_t>(n);
  ++line_number_;
  // n is at least 1 here because getline gives -1, not 0, at the end of the file. A last line
  // without '\n' means the file stops in the middle of a line.
  if (line_[length_ - 1] != '\n')
    return fail("line " + std::to_string(line_number_) + " has no line end: the table is cut short");
  return true;
}

bool TableFileReader::next(std::vector<FieldValue>& values) {
  if (!read_line()) return false;
  if (std::string why = read_fields(table_, std::string_view(line_, length_), decimal_separator_, values);
      !why.empty())
    return fail("line " + std::to_string(line_number_) + ": " + why);
  ++rows_;
  return true;
}

}  // namespace kivra::study
