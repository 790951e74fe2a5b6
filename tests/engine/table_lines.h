#pragma once
// The tables of a test read back line by line and field by field, the header
// lines of the recorded runs, and the faults a table can meet.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace kivra::testing {

// The table's place taken by something that cannot hold it: a link to a full
// disk, or a folder.
inline void point_to_full_disk(const std::filesystem::path& table) {
  std::filesystem::create_symlink("/dev/full", table);
}
inline void put_folder_in_place(const std::filesystem::path& table) { std::filesystem::create_directory(table); }

// The text cut at each line end; a text that does not end with one leaves its
// unfinished last line as the last element.
inline std::vector<std::string> split_lines(const std::string& text, const std::string& line_end) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find(line_end, from)) != std::string::npos; from = at + line_end.size())
    lines.push_back(text.substr(from, at - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// The header line of a table as a recorded run wrote it (tests/golden): the
// tests of the tables lean on it rather than restate the column lists.
inline std::string recorded_header(const std::string& table, const std::string& line_end) {
  const std::filesystem::path file =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "golden" / "both_games" / table;
  const std::string all = kivra::testing::read_file(file);
  if (all.empty()) ADD_FAILURE() << "no recorded table " << file;
  return all.substr(0, all.find(line_end));
}

inline std::vector<std::string> split_fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t at; (at = line.find(separator, from)) != std::string::npos; from = at + 1)
    fields.push_back(line.substr(from, at - from));
  fields.push_back(line.substr(from));
  return fields;
}

// Lets this process write files of at most `bytes` bytes, as a disk that fills
// up would: a write past the limit fails with EFBIG instead of a signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

}  // namespace kivra::testing
