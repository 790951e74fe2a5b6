#pragma once
// An INI text file held in memory: section and key names match without regard
// to letter case, values are trimmed text, and saving keeps every section, key
// and comment that was read, replacing a written key's value in place and
// adding a key that was not there at the end of its section.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kivra {

class IniFile {
 public:
  IniFile();
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Reads the file; false when it is missing or unreadable, which leaves the
  // file empty, as a missing file behaves.
  bool load(const std::filesystem::path& path);

  // The value of a key, nothing when the section or the key is missing.
  std::optional<std::string> value(const std::string& section, const std::string& key) const;

  void set_value(const std::string& section, const std::string& key, const std::string& value);

  // Writes the whole file, with no blanks around "="; false when it cannot.
  bool save(const std::filesystem::path& path) const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

}  // namespace kivra
