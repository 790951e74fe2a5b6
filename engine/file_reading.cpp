/*
 * Opens files with open(2) and fstat, sorting every failure into a FileProblem with its errno, and
 * reads them through 64 KiB thread-local buffers. ReadableFile closes its descriptor on any
 * problem, and its destructor closes it unless release has taken it. read_file_in_chunks checks a
 * size limit both before and during reading and passes each chunk to a callback that can stop
 * early. The CRC helpers extend a running zlib CRC-32 over memory or over a byte range of a
 * descriptor.
 */
#include "engine/file_reading.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

namespace kivra {

ReadableFile::ReadableFile(const std::filesystem::path& path, bool follow_link) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is refused below.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
  fd_ = ::open(path.c_str(), flags);
  if (fd_ < 0) {
    if (errno == ENOENT)
      opened_ = {FileProblem::missing, ENOENT};
    else if (errno == ELOOP && !follow_link)
      opened_ = {FileProblem::symbolic_link, ELOOP};
    else
      opened_ = {FileProblem::unreadable, errno};
    return;
  }
  if (::fstat(fd_, &status_) != 0)
    opened_ = {FileProblem::unreadable, errno};
  else if (S_ISDIR(status_.st_mode))
    opened_ = {FileProblem::folder, EISDIR};
  else if (!S_ISREG(status_.st_mode))
    opened_ = {FileProblem::not_regular, 0};
  if (!opened_.ok()) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Hands the descriptor to the caller, who must then close it; the destructor skips it because fd_
// is now -1.
int ReadableFile::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

FileRead read_file_in_chunks(const std::filesystem::path& path, const FileReadRules& rules,
                             const std::function<bool(const char*, std::size_t)>& take) {
  ReadableFile file(path, rules.follow_link);
  if (!file.opened().ok()) return file.opened();
  // The size reported by fstat is refused before any chunk is read.
  if (static_cast<std::uint64_t>(file.status().st_size) > rules.largest) return {FileProblem::too_large, 0};
  static thread_local char buffer[1 << 16];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {FileProblem::unreadable, errno};
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    const bool more = take(buffer, static_cast<std::size_t>(n));
    // Checked after take, so the chunk that crossed the limit has already been delivered.
    if (total > rules.largest) return {FileProblem::too_large, 0};  // it grew while being read
    if (!more) return {};
  }
  return {};
}

FileRead read_whole_file(const std::filesystem::path& path, std::string& text, const FileReadRules& rules) {
  text.clear();
  return read_file_in_chunks(path, rules, [&](const char* data, std::size_t size) {
    text.append(data, size);
    return true;
  });
}

std::uint32_t extend_crc32(std::uint32_t crc, const char* data, std::size_t size) {
  return static_cast<std::uint32_t>(::crc32_z(crc, reinterpret_cast<const Bytef*>(data), size));
}

// crc is only updated once the whole range [from, to) has been read. A read returning 0 before
// `to`, or an error other than EINTR, returns false and leaves crc unchanged.
bool extend_crc32_of_file(int fd, std::uint64_t from, std::uint64_t to, std::uint32_t& crc) {
  std::uint32_t c = crc;
  static thread_local char buffer[1 << 16];
  while (from < to) {
    const ssize_t n = ::pread(fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, to - from)),
                              static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    c = extend_crc32(c, buffer, static_cast<std::size_t>(n));
    from += static_cast<std::uint64_t>(n);
  }
  crc = c;
  return true;
}

}  // namespace kivra
