#pragma once
// Files in an output folder that other people and processes share: a whole
// file appears at once under its name (written beside it and renamed over
// it), a temporary file is created exclusively under a name nobody can guess,
// no symbolic link planted in the folder is ever followed, and locks keep two
// processes from doing the same work.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kivra::batch {

// Whether a name is that of a temporary file (kTemporaryPrefix); a restart
// removes those it finds.
bool is_temporary_name(const std::string& name);

// Writes a file whole: the text goes to a new temporary file beside it, which
// reaches the disk and then takes the file's place. Returns "" or the file's
// name and the reason it could not be written.
std::string write_file_atomically(const std::filesystem::path& path, const std::string& text);

// The same for a file too large to hold in memory: add() appends text and
// commit() puts the file in place. Without commit() the temporary file is removed.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  void add(const std::string& text);
  std::string commit();  // "" or the file's name and the reason

 private:
  bool flush();
  std::filesystem::path path_, temporary_;
  int fd_ = -1;
  int error_ = 0;  // the first failure's errno
  std::string buffer_;
};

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
// Reads the file, never through a symbolic link; with `to_disk` it is also
// forced to the disk. Returns "" or the reason.
std::string sum_of_file(const std::filesystem::path& path, FileSum& sum, bool to_disk);

// Forces a folder's entries (new names, renames) to the disk.
void sync_folder(const std::filesystem::path& dir);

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

  // With `wait`, blocks until the lock is free; without, says busy at once.
  // On failure `why` names the file and the reason.
  Result take(const std::filesystem::path& lock_file, bool wait, std::string& why);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace kivra::batch
