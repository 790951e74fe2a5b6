// The results version says which recorded runs a build replays: a change that
// alters the tables of tests/golden must raise kResultsVersion. The tables
// each results version gives are written down, as a CRC-32 per recorded run,
// in tests/golden/results_version, so that re-recording them without raising
// the number fails here.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/build_identity.h"
#include "temp_folder.h"

namespace kivra {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(__FILE__).parent_path().parent_path() / "golden";

std::string hex(uint32_t v) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08x", v);
  return text;
}

// The CRC-32 of a recorded run's tables: each .dat file's name and bytes, in
// the order of their names.
std::string tables_crc(const fs::path& folder) {
  std::vector<fs::path> tables;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".dat") tables.push_back(e.path());
  std::sort(tables.begin(), tables.end());
  uLong crc = crc32(0, nullptr, 0);
  for (const fs::path& t : tables) {
    const std::string name = t.filename().string();
    const std::string data = kivra::testing::read_file(t);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  }
  return hex(static_cast<uint32_t>(crc));
}

TEST(ResultsVersion, NamesTheRecordedTablesItGives) {
  std::ifstream record(kGolden / "results_version");
  ASSERT_TRUE(record) << "tests/golden/results_version is missing";
  int version = -1;
  std::map<std::string, std::string> recorded;
  for (std::string line; std::getline(record, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, value;
    words >> name >> value;
    if (name == "results_version")
      version = std::stoi(value);
    else
      recorded[name] = value;
  }
  const std::string how =
      "if the change of results is meant, raise kResultsVersion in engine/build_identity.h and write the new "
      "number and the tables' CRC-32s into tests/golden/results_version";
  EXPECT_EQ(version, kResultsVersion) << how;
  for (const auto& e : fs::directory_iterator(kGolden)) {
    if (!e.is_directory()) continue;
    const std::string run = e.path().filename().string();
    const std::string now = tables_crc(e.path());
    const auto it = recorded.find(run);
    if (it == recorded.end())
      ADD_FAILURE() << "tests/golden/" << run << " is not in tests/golden/results_version; add the line: " << run
                    << " " << now;
    else
      EXPECT_EQ(it->second, now) << "the recorded tables of tests/golden/" << run << " changed; " << how;
  }
}

}  // namespace
}  // namespace kivra
