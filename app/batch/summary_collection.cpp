#include "app/batch/summary_collection.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/batch/run_plan.h"

namespace kivra::batch {

namespace {

constexpr const char* kDoneFile = "run.done";
constexpr const char* kSummaryFile = "kivramr.dat";

int runs_listed(const std::filesystem::path& dir) {
  std::ifstream in(dir / "runs.tsv");
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) ++lines;
  return lines > 0 ? lines - 1 : 0;  // the first line is the header
}

}  // namespace

bool run_complete(const std::filesystem::path& run_dir) {
  std::error_code ec;
  return std::filesystem::exists(run_dir / kDoneFile, ec);
}

void mark_run_complete(const std::filesystem::path& run_dir) {
  std::ofstream(run_dir / kDoneFile) << "complete\n";
}

std::string write_file_atomically(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temporary = path.string() + ".tmp" + std::to_string(::getpid());
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return temporary.string() + ": " + std::strerror(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int saved = errno;
  if (std::fclose(f) != 0 || !written) {
    const std::string why = std::strerror(written ? errno : saved);
    std::filesystem::remove(temporary);
    return temporary.string() + ": " + why;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::filesystem::remove(temporary);
    return path.string() + ": " + why;
  }
  return "";
}

Collection collect_summaries(const std::filesystem::path& dir) {
  Collection c;
  c.runs = runs_listed(dir);
  std::string header, lines;
  for (int i = 0; i < c.runs; ++i) {
    const std::filesystem::path run_dir = dir / run_folder_name(i);
    if (!run_complete(run_dir)) {
      c.incomplete.push_back(i);
      continue;
    }
    std::ifstream in(run_dir / kSummaryFile, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      if (first) {
        if (header.empty()) header = line + "\n";
        first = false;
      } else {
        lines += line + "\n";
      }
    }
  }
  if (!header.empty()) c.error = write_file_atomically(dir / kSummaryFile, header + lines);
  return c;
}

}  // namespace kivra::batch
