#pragma once
// Where a run reads its settings from. A sweep reads the settings file once,
// records its text in the folder's plan and gives every run that same text
// from memory, so that an edit of the file while a sweep goes on cannot reach
// part of its runs.

#include <filesystem>
#include <string>

namespace kivra::study {

struct SettingsSource {
  std::filesystem::path read_from;  // the file the run reads
  std::string name;                 // the file as the user knows it, for messages
  bool required = false;            // --settings was given: a file that cannot be read is refused
};

// The settings file's text held in an anonymous file in memory (memfd), read
// through its /proc/self/fd name by every run.
class SettingsSnapshot {
 public:
  SettingsSnapshot() = default;
  ~SettingsSnapshot();
  SettingsSnapshot(const SettingsSnapshot&) = delete;
  SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;

  // Reads `source`: "" or the reason it could not. A file that is not there
  // when none was required is an empty text, as the desktop program takes it.
  std::string take(const SettingsSource& source);
  // Holds a text already read (the one a sweep's plan records), named `name`.
  std::string hold(const std::string& text, const std::string& name);

  const std::string& text() const { return text_; }
  // The source every run reads from: the memory copy, named as the original.
  SettingsSource source() const { return source_; }

 private:
  std::string text_;
  SettingsSource source_;
  int fd_ = -1;
};

}  // namespace kivra::study
