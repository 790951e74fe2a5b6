#pragma once
// Files read safely, the counterpart of atomic_file's writing: a regular file
// only (a folder, a FIFO or a device is refused, and a FIFO is opened without
// waiting for a writer), no symbolic link followed unless the caller allows
// it, a limit on the size, every read checked, and the CRC-32 that
// checkpoints and run records keep of files computed here alone. What went
// wrong comes back as a value; each caller words it for its user.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace kivra {

enum class FileProblem {
  none,
  missing,        // no such file (ENOENT)
  symbolic_link,  // the name is a link and links are not followed
  folder,
  not_regular,    // a FIFO, a device, a socket
  too_large,      // larger than the limit, when opened or as it grows while read
  unreadable,     // the system's reason is in `error`
};

struct FileRead {
  FileProblem problem = FileProblem::none;
  int error = 0;  // errno, for missing and unreadable
  bool ok() const { return problem == FileProblem::none; }
};

struct FileReadRules {
  bool follow_link = false;  // true only for a file the user may keep behind a link of their own
  std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
};

// A regular file opened for reading, closed with the object.
class ReadableFile {
 public:
  ReadableFile(const std::filesystem::path& path, bool follow_link);
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  const FileRead& opened() const { return opened_; }
  int fd() const { return fd_; }
  const struct stat& status() const { return status_; }  // as it was opened
  // Hands the descriptor over to the caller, who closes it.
  int release();

 private:
  int fd_ = -1;
  FileRead opened_;
  struct stat status_ {};
};

// Reads a file chunk by chunk; `take` gets each chunk and returns false to
// stop (the reading then ends as read, with `problem` none).
FileRead read_file_in_chunks(const std::filesystem::path& path, const FileReadRules& rules,
                             const std::function<bool(const char*, std::size_t)>& take);

// Reads a file whole. When it is too large, `text` holds what was read up to
// the point where that was seen (at least rules.largest + 1 bytes, or nothing
// when its size said so at once).
FileRead read_whole_file(const std::filesystem::path& path, std::string& text, const FileReadRules& rules = {});

// zlib's CRC-32, extended over more bytes (start from 0).
std::uint32_t extend_crc32(std::uint32_t crc, const char* data, std::size_t size);

// Extends `crc` over the bytes [from, to) of an open file; false when they
// cannot all be read.
bool extend_crc32_of_file(int fd, std::uint64_t from, std::uint64_t to, std::uint32_t& crc);

}  // namespace kivra
