#pragma once
// Files in an output folder that other people and processes share: a whole
// file appears at once under its name (written beside it and renamed over
// it), a temporary file is created exclusively under a name nobody can guess,
// no symbolic link planted in the folder is ever followed, and locks keep two
// processes from doing the same work.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "engine/atomic_file.h"
#include "study/stop_request.h"

namespace kivra::study {

// Whether a name is that of a temporary file (kTemporaryPrefix); a restart
// removes those it finds.
bool is_temporary_name(const std::string& name);

// Removes the temporary files left in `dir` by processes that were killed
// (only those made for the file `of_file`, when one is named); call it only
// while no other process writes there. Returns "" or what failed.
std::string remove_leftover_temporaries(const std::filesystem::path& dir, const std::string& of_file = "");

// Reads a regular file of at most `limit` bytes, never through a symbolic
// link. Returns "" or the reason ("there is no such file", "a symbolic link", ...).
std::string read_plain_file(const std::filesystem::path& path, std::string& text, std::size_t limit);
bool is_missing(const std::string& read_error);

// A file's size and its CRC-32 (zlib's).
struct FileSum {
  uint64_t size = 0;
  uint32_t crc = 0;
};
FileSum sum_of_text(const std::string& text);
// Reads the file, never through a symbolic link. Returns "" or the reason.
std::string sum_of_file(const std::filesystem::path& path, FileSum& sum);


// An exclusive lock on a lock file (created when missing, never through a
// symbolic link), held until the object is destroyed. flock(2): between
// processes on one machine always; on NFS the Linux client turns it into an
// NFS lock that other machines see, unless the folder is mounted with
// local_lock or nolock.
class FileLock {
 public:
  enum class Result { taken, busy, failed };
  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // With `wait`, tries until the lock is free, or until `stop` asks the runs
  // to stop, which fails it; without, says busy at once. On failure `why`
  // names the file and the reason. A lock file that is not a regular file (a
  // FIFO, a link) is refused.
  Result take(const std::filesystem::path& lock_file, bool wait, std::string& why,
              const StopRequest* stop = nullptr);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Told once that another process holds `lock_file` (the lock of `whose`, ""
// for a study folder's own) and that this one waits for it.
using WaitingForLock = std::function<void(const std::filesystem::path& lock_file, const std::string& whose)>;

// Takes the lock, telling `waiting` (when set) before it waits for another
// process that holds it.
FileLock::Result take_lock_or_wait(const std::filesystem::path& lock_file, const std::string& whose, FileLock& lock,
                                   const WaitingForLock& waiting, const StopRequest* stop, std::string& why);

}  // namespace kivra::study
