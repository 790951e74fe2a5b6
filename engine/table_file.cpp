/*
 * Writes table files so that no failure passes unseen: each call sets errno to 0, checks what the
 * system returns and, on failure, throws TableError through fail. create_table opens the file,
 * TableLine writes fields, separators and line ends, flushing after each group and each line, and
 * TableFile closes the file when it leaves scope.
 */
#include "engine/table_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/table_error.h"

namespace kivra {

namespace {

[[noreturn]] void fail(const std::string& path) {
  // A stdio call can fail without setting errno; EIO then gives the message a reason instead of
  // the text for 0.
  const int e = errno != 0 ? errno : EIO;
  throw TableError(path, std::strerror(e));
}

}  // namespace

std::string table_path(const OutputPlace& output, const char* file_name) {
  if (output.dir.empty()) return file_name;
  if (output.dir.back() == '/') return output.dir + file_name;
  return output.dir + '/' + file_name;
}

int create_unpredictable_file(const std::string& path, std::string& created) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  static const char digits[] = "0123456789abcdef";
  // With "out/kivradet.dat" a name is "out/" + kTemporaryPrefix + "kivradet.dat-" and 16 hex
  // digits from 8 random bytes. EEXIST tries new bytes, up to 100 times; an interrupted getrandom
  // also uses up a try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
      if (errno == EINTR) continue;
      return -1;
    }
    created = folder + kTemporaryPrefix + name + "-";
    for (unsigned char b : bytes) {
      created += digits[b >> 4];
      created += digits[b & 15];
    }
    const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::FILE* create_table(const std::string& path) {
  errno = 0;
  // Never waiting for a reader: a FIFO in the table's place with nobody
  // reading fails at once instead of holding the run. Then the writes block
  // as usual.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) fail(path);
  // Binary, so that the line ends are written exactly as given.
  std::FILE* f = ::fcntl(fd, F_SETFL, O_WRONLY) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!f) {
    // close may overwrite errno, so the reason from fcntl or fdopen is kept for the message.
    const int e = errno;
    ::close(fd);
    errno = e;
    fail(path);
  }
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
  // The separator goes only before the second and later fields, so 3 fields give 2 separators.
  if (!first_) put_text(f_, path_, std::string_view(&sep_, 1));
  first_ = false;
  put_text(f_, path_, text);
}

void TableLine::end_line(std::string_view line_end) {
  put_text(f_, path_, line_end);
  flush_table(f_, path_);
}

TableFile::~TableFile() {
  // Any failure here goes unreported; close() is the call that reports it.
  if (f_) std::fclose(f_);
}

void TableFile::close() {
  std::FILE* f = f_;
  // f_ is cleared before closing, so the destructor does not close the file a second time after
  // close_table has thrown.
  f_ = nullptr;
  close_table(f, path_);
}

}  // namespace kivra
