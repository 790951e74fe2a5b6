#pragma once
// The sweep's summary: DIR/kivramr.dat rebuilt from the run folders' summary
// files in run order, so that the summary syntax file reads it like any other.

#include <filesystem>
#include <string>
#include <vector>

namespace kivra::batch {

struct Collection {
  int runs = 0;                 // runs listed in DIR/runs.tsv
  std::vector<int> incomplete;  // runs whose folder is not complete yet
  std::string error;            // an input/output error, naming the file
};

// A run folder is complete once its run has ended and its tables are closed.
bool run_complete(const std::filesystem::path& run_dir);
void mark_run_complete(const std::filesystem::path& run_dir);

// Writes DIR/kivramr.dat: the header once, then every complete run's lines in
// run order. The file is written beside and renamed over the old one.
Collection collect_summaries(const std::filesystem::path& dir);

// Writes a whole file through a temporary file renamed over it, so that a
// reader (or another shard writing the same text) never sees half of it.
std::string write_file_atomically(const std::filesystem::path& path, const std::string& text);

}  // namespace kivra::batch
