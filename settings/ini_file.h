#pragma once
// An INI text file held in memory: section and key names match without regard
// to letter case, values are trimmed text, and of a key given twice in a
// section the last value counts. Writing a key changes only its line, or adds
// a line at the end of its section (a new section at the end of the file), so
// a save keeps every other byte of the file as it was read: comments, lines
// that are no setting, unknown keys and sections, spacing and line ends.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kivra {

// Writes `text` into a new file beside `target`, flushed to the disk, and
// renames it over `target`: the old file stays whole until the rename, which
// replaces it in one step, so a failed write never leaves half a file. The
// system's reason when it fails, else "". The settings are saved with it, and
// so is every file the windows save.
std::string replace_file(const std::filesystem::path& target, const std::string& text);

class IniFile {
 public:
  IniFile();
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Reads the file; false when it is missing or unreadable, which leaves the
  // file empty, as a missing file behaves. Only a regular text file is read:
  // a folder, a device such as /dev/zero or a pipe is unreadable, and so is a
  // file too large to be a settings file or one holding zero bytes.
  bool load(const std::filesystem::path& path);

  // Why the last load found a file it could not read; empty when the file
  // was read or is missing.
  const std::string& read_error() const { return read_error_; }
  // The read error of a file holding zero bytes: no text in it was taken.
  static constexpr const char* kNotText = "not a text file";

  // The text as it was read, before any key was set.
  const std::string& text() const;

  // The value of a key, nothing when the section or the key is missing.
  std::optional<std::string> value(const std::string& section, const std::string& key) const;

  // Replaces the line of the key (the one whose value is read) with
  // "key=value", the key spelled as the file has it; adds a line at the end of
  // its section when the key is missing. A value is one line: what follows a
  // line break in it is not written.
  void set_value(const std::string& section, const std::string& key, const std::string& value);

  // Writes the text as read with the keys' lines set. The text goes to a new
  // file in the same folder, which then takes the old one's place (a symbolic
  // link is followed and its target replaced), so a failed save leaves the
  // old file as it was. Returns the file and the system's reason when it
  // could not be written, else an empty text.
  std::string save(const std::filesystem::path& path) const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
  std::string read_text_;
  std::string read_error_;
};

}  // namespace kivra
