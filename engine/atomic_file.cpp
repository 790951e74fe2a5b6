/*
 * Implements whole-file writes with POSIX calls. The constructor opens the temporary file, add
 * buffers text and writes it out in batches, and commit flushes, optionally fsyncs, closes and
 * renames the temporary over the target, then syncs the folder under Durability::now. The first
 * errno is kept in error_, and once it is set later writes are skipped. The destructor removes the
 * temporary only when commit was never reached.
 */
#include "engine/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/table_file.h"

namespace kivra {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::strerror(error); }

std::string parent_of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path().string() : std::string(".");
}

// Loops because write may take fewer bytes than asked or be interrupted by a signal; a zero-byte
// write would loop forever, so it becomes EIO.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

AtomicFile::AtomicFile(fs::path path, Durability durability, TemporaryName name)
    : path_(std::move(path)), durability_(durability) {
  if (name == TemporaryName::fixed) {
    // The temporary lies in the target's own folder, so the final rename stays within one file
    // system.
    temporary_ = path_.parent_path() / (std::string(kTemporaryPrefix) + path_.filename().string());
    // A FIFO planted there fails at once (ENXIO) instead of holding the writer.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0666);
  } else {
    std::string temporary;
    fd_ = create_unpredictable_file(path_.string(), temporary);
    temporary_ = temporary;
  }
  // A failed open is remembered: add then does nothing and commit reports the error.
  if (fd_ < 0) error_ = errno;
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicFile::add(const std::string& text) {
  if (fd_ < 0 || error_) return;
  buffer_ += text;
  // Writes out once 1 MiB has gathered, so a large file never sits whole in memory.
  if (buffer_.size() >= (1u << 20)) flush();
}

bool AtomicFile::flush() {
  if (error_) return false;
  if (!write_all(fd_, buffer_.data(), buffer_.size())) {
    error_ = errno;
    return false;
  }
  buffer_.clear();
  return true;
}

std::string AtomicFile::commit() {
  // The message names the file the user asked for; the temporary one is gone.
  if (fd_ < 0) return path_.string() + ": " + reason(error_ ? error_ : EIO);
  // Durability::later skips the fsync; flush writes whatever add left in the buffer.
  bool ok = flush() && (durability_ == Durability::later || ::fsync(fd_) == 0);
  if (!ok && !error_) error_ = errno;
  // fd_ is cleared before close, so the destructor neither closes it twice nor unlinks the
  // temporary.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error_ = errno;
  }
  // The rename happens only after a clean close, so the target is replaced only by a complete
  // file.
  if (ok && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    ok = false;
    error_ = errno;
  }
  if (!ok) {
    ::unlink(temporary_.c_str());
    return path_.string() + ": " + reason(error_);
  }
  // This sync makes the rename itself reach the disk; its failure is not reported.
  if (durability_ == Durability::now) sync_folder(parent_of(path_));
  return "";
}

std::string write_file_atomically(const fs::path& path, const std::string& text, Durability durability,
                                  TemporaryName temporary) {
  AtomicFile file(path, durability, temporary);
  file.add(text);
  return file.commit();
}

void sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is skipped without an error.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace kivra
