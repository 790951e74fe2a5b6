// Seeded runs replayed against the tables they wrote when they were recorded.
// Every draw and every rounding of a run shows in these tables, so a change
// that was meant to leave the results alone (a faster engine, a tidier loop)
// must leave them identical byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/batch/batch_main.h"
#include "temp_folder.h"

namespace kivra::batch {
namespace {

namespace fs = std::filesystem;

// The recorded runs live beside the tests in the source tree.
const fs::path kGolden = fs::path(__FILE__).parent_path().parent_path() / "golden";

using kivra::testing::read_file;

// The first line where two texts part, for a readable failure.
std::string first_difference(const std::string& want, const std::string& got) {
  std::istringstream w(want), g(got);
  std::string lw, lg;
  for (int line = 1;; ++line) {
    const bool more_w = static_cast<bool>(std::getline(w, lw));
    const bool more_g = static_cast<bool>(std::getline(g, lg));
    if (!more_w && !more_g) return "no line differs (line ends?)";
    if (lw != lg || more_w != more_g)
      return "line " + std::to_string(line) + "\n  recorded: " + (more_w ? lw : "<end>") +
             "\n  now:      " + (more_g ? lg : "<end>");
  }
}

struct GoldenRun {
  const char* folder;  // tests/golden/<folder>: kivraopt.ini and the tables it wrote
  const char* seed;
};

// One run per mode the engine has: both games on the default world, the
// crowded world of the benchmark, each game alone, kinship with inheritance and
// death after reproduction, a flat board, asexual reproduction with Malthusian
// corrections, random moves on a torus smaller than the onlookers' range.
const GoldenRun kRuns[] = {
    {"both_games", "7"},       {"crowded_100x100", "7"}, {"collective_action_norms", "11"},
    {"prisoners_dilemma_kin", "11"}, {"flat_world", "11"},     {"asexual", "11"},
    {"random_moves", "11"},
};

class GoldenTables : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenTables, ASeededRunWritesTheRecordedTablesByteForByte) {
  const GoldenRun& run = GetParam();
  const fs::path recorded = kGolden / run.folder;
  ASSERT_TRUE(fs::exists(recorded / "kivraopt.ini")) << recorded;

  const testing::TempFolder folder("kivra-golden");
  const fs::path& out = folder.path();

  std::ostringstream said, err;
  BatchEnvironment env;
  env.default_settings = out / "absent.ini";
  const int code = batch_main(
      {"--settings", (recorded / "kivraopt.ini").string(), "--seed", run.seed, "--out", out.string()}, said, err, env);
  ASSERT_EQ(code, 0) << err.str();
  EXPECT_EQ(said.str(), read_file(recorded / "stdout.txt")) << "the last cycle and the agents left";

  for (const char* table : {"kivradet.dat", "kivramr.dat", "kivracyc.dat"}) {
    const std::string want = read_file(recorded / table);
    const std::string got = read_file(out / table);
    ASSERT_FALSE(want.empty()) << table;
    EXPECT_TRUE(want == got) << table << " differs at " << first_difference(want, got);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GoldenTables, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<GoldenRun>& info) { return std::string(info.param.folder); });

}  // namespace
}  // namespace kivra::batch
