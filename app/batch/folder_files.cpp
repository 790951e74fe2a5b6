/*
 * Reads, sums and locks files in a shared output folder with POSIX calls that never follow a
 * symbolic link. read_chunks is the one reader: it opens with O_NOFOLLOW, refuses anything but a
 * regular file, and hands each 64 KiB chunk to a callback that may stop it. read_plain_file and
 * sum_of_file are callbacks over it. FileLock holds an flock on an open descriptor for as long as
 * the object lives.
 */
#include "app/batch/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/batch/stop_signals.h"
#include "engine/table_file.h"

namespace kivra::batch {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::strerror(error); }

// Reads a regular file chunk by chunk, never through a symbolic link, and
// forces it to the disk with `to_disk`; `take` gets each chunk and may stop
// the reading with a reason. Returns "" or the reason.
std::string read_chunks(const fs::path& path, bool to_disk,
                        const std::function<std::string(const char*, std::size_t)>& take) {
  // O_NONBLOCK keeps the open from hanging on a FIFO left under the name; the type check below
  // then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return "there is no such file";
    if (errno == ELOOP) return "it is a symbolic link";
    return reason(errno);
  }
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = reason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
  } else {
    // thread_local gives callers on different threads their own buffer, and static keeps 64 KiB
    // off the stack.
    static thread_local char buffer[1 << 16];
    while (why.empty()) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) why = reason(errno);
      // End of file (0) or a read error ends the loop; a reason returned by take ends it at the
      // next check.
      if (n <= 0) break;
      why = take(buffer, static_cast<std::size_t>(n));
    }
    // fsync runs only after a whole, error-free read, so it never hides an earlier reason.
    if (why.empty() && to_disk && ::fsync(fd) != 0) why = reason(errno);
  }
  ::close(fd);
  return why;
}

}  // namespace

bool is_temporary_name(const std::string& name) { return name.rfind(kTemporaryPrefix, 0) == 0; }

std::string remove_leftover_temporaries(const fs::path& dir, const std::string& of_file) {
  // With of_file "x", only names that start with the prefix followed by "x-" are removed; an empty
  // of_file removes every temporary.
  const std::string prefix = of_file.empty() ? std::string(kTemporaryPrefix) : kTemporaryPrefix + of_file + "-";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return dir.string() + ": " + reason(errno);
  std::string failure;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    // A file already gone is not a failure. Only the first failure is kept, and the loop still
    // removes the rest.
    if (::unlinkat(::dirfd(d), name.c_str(), 0) != 0 && errno != ENOENT && failure.empty())
      failure = (dir / name).string() + ": " + reason(errno);
  }
  ::closedir(d);
  return failure;
}

std::string read_plain_file(const fs::path& path, std::string& text, std::size_t limit) {
  text.clear();
  return read_chunks(path, false, [&](const char* data, std::size_t size) {
    text.append(data, size);
    // The size is checked after appending, so the text can hold up to one chunk beyond limit when
    // it is refused.
    return text.size() > limit ? "it is larger than " + std::to_string(limit) + " bytes" : std::string();
  });
}

// Matches the exact text that read_chunks returns for ENOENT.
bool is_missing(const std::string& read_error) { return read_error == "there is no such file"; }

FileSum sum_of_text(const std::string& text) {
  FileSum sum;
  sum.size = text.size();
  // crc32 with a null buffer gives zlib's starting value; crc32_z takes a size_t length, so very
  // large texts are summed in one call.
  uLong crc = ::crc32(0L, Z_NULL, 0);
  crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(text.data()), text.size());
  sum.crc = static_cast<uint32_t>(crc);
  return sum;
}

std::string sum_of_file(const fs::path& path, FileSum& sum, bool to_disk) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  uint64_t size = 0;
  const std::string why = read_chunks(path, to_disk, [&](const char* data, std::size_t n) {
    crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(data), n);
    size += n;
    return std::string();
  });
  // The size and CRC are stored even when reading failed; they then cover only the bytes read
  // before the reason.
  sum.size = size;
  sum.crc = static_cast<uint32_t>(crc);
  return why;
}


FileLock::~FileLock() { release(); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Releasing first closes this object's own descriptor, so its lock is let go before it takes
    // the other's.
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::Result FileLock::take(const fs::path& lock_file, bool wait, std::string& why) {
  release();
  // Opened for writing: the NFS client's lock needs it.
  const int fd =
      ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = lock_file.string() + ": " + (errno == ELOOP ? std::string("it is a symbolic link") : reason(errno));
    return Result::failed;
  }
  struct stat st {};
  // Refuses a folder or FIFO found under the lock's name.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = lock_file.string() + " is not a regular file";
    return Result::failed;
  }
  // A wait is a series of tries, so that a stop signal (which the handler
  // only records) ends it: a job that its cluster cancels must not hang on a
  // lock until KillWait runs out.
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int e = errno;
    if (e == EINTR) continue;
    if (e == EWOULDBLOCK && wait && !caught_stop_signal()) {
      ::usleep(20000);
      continue;
    }
    ::close(fd);
    // Without wait, a held lock is busy and not a failure; with wait, it fails only because a stop
    // signal arrived.
    if (e == EWOULDBLOCK && !wait) return Result::busy;
    why = e == EWOULDBLOCK ? std::string("stopped by ") + stop_signal_name(caught_stop_signal()) +
                                 " while waiting for " + lock_file.string()
                           : lock_file.string() + ": " + reason(e);
    return Result::failed;
  }
  fd_ = fd;
  return Result::taken;
}

void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileLock::Result take_lock_or_wait(const fs::path& lock_file, const std::string& whose, FileLock& lock,
                                   std::ostream& err, std::string& why) {
  // The first try does not wait, so the message appears only when another process really holds the
  // lock.
  FileLock::Result r = lock.take(lock_file, /*wait=*/false, why);
  if (r != FileLock::Result::busy) return r;
  err << "kivra-batch: another process holds " << lock_file.string() << (whose.empty() ? "" : " (" + whose + ")")
      << "; waiting for it\n"
      << std::flush;
  return lock.take(lock_file, /*wait=*/true, why);
}

}  // namespace kivra::batch
