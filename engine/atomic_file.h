#pragma once
// Files written whole or not at all: the text goes to a new file beside the
// target under a name nobody can guess (created exclusively, never through a
// symbolic link; a fixed name where the caller's lock keeps the folder to
// itself), reaches the disk, and is renamed over the target, so a
// process killed at any moment leaves the old file or the new one. A restart
// knows the leftovers of killed processes by kTemporaryPrefix.

#include <filesystem>
#include <string>

namespace kivra {

// How far a file written whole is forced before the call returns.
enum class Durability {
  now,    // the file and its folder's entry reach the disk before the call returns
  later,  // the file takes its place at once, but only a later sync of the caller's
          // puts it on the disk: a crash before may leave it missing, empty or
          // zeroed, and the caller must be able to tell
};

// How the temporary file beside the target is named.
enum class TemporaryName {
  unguessable,  // in a folder others write in: created under a name nobody can guess
  fixed,        // in a folder that a lock the caller holds keeps to itself: kTemporaryPrefix and
                // the file's name, so no random name is drawn; a leftover of a killed attempt
                // is written over (never through a symbolic link)
};

// Writes a file whole: the text goes to a new temporary file beside it, which
// reaches the disk (unless `durability` is later) and then takes the file's
// place. Returns "" or the file's name and the reason it could not be written.
std::string write_file_atomically(const std::filesystem::path& path, const std::string& text,
                                  Durability durability = Durability::now,
                                  TemporaryName temporary = TemporaryName::unguessable);

// The same for a file too large to hold in memory: add() appends text and
// commit() puts the file in place. Without commit() the temporary file is removed.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path path, Durability durability = Durability::now,
                      TemporaryName temporary = TemporaryName::unguessable);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  void add(const std::string& text);
  std::string commit();  // "" or the file's name and the reason

 private:
  bool flush();
  std::filesystem::path path_, temporary_;
  int fd_ = -1;
  Durability durability_;
  int error_ = 0;  // the first failure's errno
  std::string buffer_;
};

// Forces a folder's entries (new names, renames) to the disk.
void sync_folder(const std::filesystem::path& dir);

}  // namespace kivra
