#include "engine/table_file.h"

#include <cerrno>
#include <cstring>

#include "engine/table_error.h"

namespace kivra {

namespace {

[[noreturn]] void fail(const std::string& path) {
  const int e = errno != 0 ? errno : EIO;
  throw TableError(path, std::strerror(e));
}

}  // namespace

std::string table_path(const OutputPlace& output, const char* file_name) {
  if (output.dir.empty()) return file_name;
  if (output.dir.back() == '/') return output.dir + file_name;
  return output.dir + '/' + file_name;
}

std::FILE* create_table(const std::string& path) {
  errno = 0;
  // Binary, so that the line ends are written exactly as given.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail(path);
  return f;
}

void put_text(std::FILE* f, const std::string& path, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) fail(path);
}

void flush_table(std::FILE* f, const std::string& path) {
  errno = 0;
  if (std::fflush(f) != 0) fail(path);
}

void close_table(std::FILE* f, const std::string& path) {
  errno = 0;
  if (std::fclose(f) != 0) fail(path);
}

void TableLine::field(std::string_view text) {
  if (!first_) put_text(f_, path_, std::string_view(&sep_, 1));
  first_ = false;
  put_text(f_, path_, text);
}

void TableLine::end_line(std::string_view line_end) {
  put_text(f_, path_, line_end);
  flush_table(f_, path_);
}

TableFile::~TableFile() {
  if (f_) std::fclose(f_);
}

void TableFile::close() {
  std::FILE* f = f_;
  f_ = nullptr;
  close_table(f, path_);
}

}  // namespace kivra
