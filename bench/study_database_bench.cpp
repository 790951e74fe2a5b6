// How long building study.sqlite takes for a study folder, and how large it
// is beside the tables it holds: the folder is verified as a collection
// verifies it, then the database is built and timed on its own.
//
//   kivra-database-bench STUDY_FOLDER

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "study/study_database_input.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kivra-database-bench STUDY_FOLDER\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::string why;
  const auto verify_start = std::chrono::steady_clock::now();
  const std::optional<kivra::study::DatabaseInput> input = kivra::study::study_folder_input(dir, why);
  if (!input) {
    std::fprintf(stderr, "kivra-database-bench: %s: %s\n", dir.c_str(), why.c_str());
    return 1;
  }
  const double verify = std::chrono::duration<double>(std::chrono::steady_clock::now() - verify_start).count();

  uintmax_t tables = 0;
  for (const kivra::study::DatabaseRun& r : input->runs)
    for (const fs::path& p : {r.summary, r.detailed, r.one_cycle})
      if (!p.empty()) tables += fs::file_size(p);

  const fs::path database = dir / kivra::study::kStudyDatabaseName;
  const auto start = std::chrono::steady_clock::now();
  const kivra::study::DatabaseBuilt built = kivra::study::build_study_database(database, *input);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!built.error.empty()) {
    std::fprintf(stderr, "kivra-database-bench: %s\n", built.error.c_str());
    return 1;
  }
  const double mb = 1024.0 * 1024.0;
  std::printf("%zu runs, %zu cycles, %zu agents, %zu left out: built in %.2f s (verifying the folder: %.2f s)\n",
              built.runs, built.cycles, built.agents, built.left_out, seconds, verify);
  const double size = double(fs::file_size(database));
  std::printf("database %.1f MB, the tables it holds %.1f MB (%.2f of their size)\n", size / mb, double(tables) / mb,
              size / double(tables));
  return 0;
}
