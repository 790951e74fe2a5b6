/*
 * Reads, checksums, clears and locks files in a study folder without following symbolic links. The
 * file reads go through the engine's readers, and FileProblem codes are turned into short reasons
 * that callers show or test, as is_missing does. FileLock holds an exclusive flock on its open
 * descriptor until it is released or destroyed. take_lock_or_wait tries that lock once and waits
 * only after telling the caller that another process holds it.
 */
#include "study/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "engine/file_reading.h"
#include "engine/table_file.h"

namespace kivra::study {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::strerror(error); }

// What the folder's readers say of a file they could not read.
std::string reason(const FileRead& read, std::uint64_t limit = 0) {
  // limit is used only to word the too_large reason.
  switch (read.problem) {
    case FileProblem::none: return "";
    // is_missing compares against exactly this text, so the two must stay the same.
    case FileProblem::missing: return "there is no such file";
    case FileProblem::symbolic_link: return "it is a symbolic link";
    case FileProblem::folder: return "it is a folder";
    case FileProblem::not_regular: return "it is not a regular file";
    case FileProblem::too_large: return "it is larger than " + std::to_string(limit) + " bytes";
    case FileProblem::unreadable: break;
  }
  return reason(read.error);
}

}  // namespace

bool is_temporary_name(const std::string& name) { return name.rfind(kTemporaryPrefix, 0) == 0; }

std::string remove_leftover_temporaries(const fs::path& dir, const std::string& of_file) {
  // When of_file is named, the trailing "-" keeps temporaries of "ab" from matching when only
  // those of "a" are asked for.
  const std::string prefix = of_file.empty() ? std::string(kTemporaryPrefix) : kTemporaryPrefix + of_file + "-";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return dir.string() + ": " + reason(errno);
  std::string failure;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    // The unlink works relative to the open folder's descriptor. A file already gone (ENOENT) is
    // not a failure. Only the first failure is kept, and the loop still removes the rest.
    if (::unlinkat(::dirfd(d), name.c_str(), 0) != 0 && errno != ENOENT && failure.empty())
      failure = (dir / name).string() + ": " + reason(errno);
  }
  ::closedir(d);
  return failure;
}

std::string read_plain_file(const fs::path& path, std::string& text, std::size_t limit) {
  return reason(read_whole_file(path, text, {.largest = limit}), limit);
}

bool is_missing(const std::string& read_error) { return read_error == "there is no such file"; }

FileSum sum_of_text(const std::string& text) { return {text.size(), extend_crc32(0, text.data(), text.size())}; }

std::string sum_of_file(const fs::path& path, FileSum& sum) {
  sum = {};
  // The CRC is extended chunk by chunk, so it equals sum_of_text of the whole contents. After a
  // failed read, sum holds only what was read before the failure.
  return reason(read_file_in_chunks(path, {}, [&](const char* data, std::size_t n) {
    sum.crc = extend_crc32(sum.crc, data, n);
    sum.size += n;
    return true;
  }));
}


FileLock::~FileLock() { release(); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // A lock this object already holds is dropped before it takes over the other's descriptor.
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::Result FileLock::take(const fs::path& lock_file, bool wait, std::string& why, const StopRequest* stop) {
  // A lock already held is dropped first, even when this take fails.
  release();
  // Opened for writing: the NFS client's lock needs it.
  const int fd =
      ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // O_NOFOLLOW makes open fail with ELOOP on a symbolic link, which is reported as such.
    why = lock_file.string() + ": " + (errno == ELOOP ? std::string("it is a symbolic link") : reason(errno));
    return Result::failed;
  }
  struct stat st {};
  // The type is checked on the descriptor just opened, so it describes the very file that would be
  // locked.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = lock_file.string() + " is not a regular file";
    return Result::failed;
  }
  // A wait is a series of tries, so that a request to stop ends it: a job
  // that its cluster cancels must not hang on a lock until KillWait runs out.
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    const int e = errno;
    // An interrupted try is repeated at once. A busy lock, while waiting and not asked to stop, is
    // tried again after 20 ms.
    if (e == EINTR) continue;
    if (e == EWOULDBLOCK && wait && !(stop && stop->stops_runs())) {
      ::usleep(20000);
      continue;
    }
    ::close(fd);
    if (e == EWOULDBLOCK && !wait) return Result::busy;
    // EWOULDBLOCK reaches this line only while waiting and only once stop asked the runs to stop,
    // so stop is not null here.
    why = e == EWOULDBLOCK ? std::string("stopped by ") + stop->reason() +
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
                                   const WaitingForLock& waiting, const StopRequest* stop, std::string& why) {
  // The first try does not wait, so waiting is called only when another process really holds the
  // lock. The second take reopens the file and waits.
  FileLock::Result r = lock.take(lock_file, /*wait=*/false, why);
  if (r != FileLock::Result::busy) return r;
  if (waiting) waiting(lock_file, whose);
  return lock.take(lock_file, /*wait=*/true, why, stop);
}

}  // namespace kivra::study
