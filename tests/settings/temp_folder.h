/*
 * TempFolder owns one folder made by mkdtemp and hands out its path or paths under it, while
 * write_file and read_file move whole byte strings in binary mode so tests can compare exact
 * bytes.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with its files
// when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kivra {

class TempFolder {
 public:
  explicit TempFolder(const std::string& name = "kivra-settings") {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp fills in the six X's in place, so the pattern must be a writable string; on failure
    // the test is marked failed and the pattern is kept as the path.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot create a temporary folder";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    // Owner rights come back first so a folder a test made read-only can be emptied; ec swallows
    // errors so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // Not copyable: two copies would remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace kivra
