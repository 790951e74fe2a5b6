// kivra-batch --report's regimes on a real sweep: the CSV files against the
// runs' own summaries and detailed tables, worked out here from those files;
// the options that set the threshold and the trend; an outcome no run gives.

#include <gtest/gtest.h>

#include <cmath>

#include "study/run_folder.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

using Row = std::vector<std::string>;

Row fields_of(const std::string& line, char separator) {
  Row row;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
    row.push_back(line.substr(start, at - start));
  row.push_back(line.substr(start));
  return row;
}

std::vector<Row> table_rows(const fs::path& file, char separator) {
  std::vector<Row> rows;
  std::istringstream in(read_file(file));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(fields_of(line, separator));
  }
  return rows;
}

std::size_t column(const Row& header, const std::string& name) {
  const auto at = std::find(header.begin(), header.end(), name);
  EXPECT_NE(at, header.end()) << name;
  return static_cast<std::size_t>(at - header.begin());
}

// A run's cooperation in the Collective Action game, from its summary line.
double cooperation_of_run(const fs::path& run_dir) {
  const std::vector<Row> summary = table_rows(run_dir / "kivramr.dat", '\t');
  return std::stod(summary.at(1).at(column(summary.at(0), "C_in_CA")));
}

// The rise of the least-squares line of cooperation through the last fifth
// of a run's detailed table (its last rows / 5 rows), from its first to its last row.
double last_fifth_rise(const fs::path& run_dir) {
  const std::vector<Row> table = table_rows(run_dir / "kivradet.dat", '\t');
  const std::size_t c = column(table.at(0), "c_in_CA");
  const std::size_t rows = table.size() - 1, fifth = rows / 5;
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < fifth; ++i) {
    const double x = static_cast<double>(i), y = std::stod(table[rows - fifth + 1 + i].at(c));
    n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx) * static_cast<double>(fifth - 1);
}

class SweepRegimes : public SweepTest {};

// Two keys of two values, three runs each (run i is point i / 3: pd.DC=5
// for runs 0 to 5, metanorms 0 for runs 0-2 and 6-8).
TEST_F(SweepRegimes, TheRegimesCsvFilesAreThoseOfTheRunsOwnSummariesAndDetailedTables) {
  const std::string study = path("study").string();
  const Outcome made = batch({"--sweep", "pd.DC=5,7", "--sweep", "ca.metanorms=0,1", "--replicates", "3", "--seed",
                              "21", "--out", study, "--report", "--regime", "c_in_ca=0.45", "--trend-threshold",
                              "0.08"});
  ASSERT_EQ(made.code, 0) << made.err;

  std::vector<double> cooperation, rise;
  for (std::size_t i = 0; i < 12; ++i) {
    cooperation.push_back(cooperation_of_run(path("study/" + study::run_folder_name(i))));
    rise.push_back(last_fifth_rise(path("study/" + study::run_folder_name(i))));
  }
  const std::vector<Row> runs = table_rows(path("study/report/run_outcomes.csv"), ',');
  ASSERT_EQ(runs.size(), 13u);
  const std::size_t run = column(runs[0], "run"), c_in_ca = column(runs[0], "C_in_CA");
  const std::size_t change = column(runs[0], "last_fifth_change"), flagged = column(runs[0], "still_changing");
  std::size_t flagged_runs = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    const Row& r = runs[i + 1];
    EXPECT_EQ(r[0] + "," + r[1] + "," + r[run],
              std::string(i < 6 ? "5" : "7") + "," + ((i / 3) % 2 ? "1" : "0") + "," + std::to_string(i));
    EXPECT_EQ(std::stod(r[c_in_ca]), cooperation[i]);
    EXPECT_NEAR(std::stod(r[change]), rise[i], 1e-9) << "run " << i;
    EXPECT_EQ(r[flagged], std::abs(rise[i]) > 0.08 ? "1" : "0") << "run " << i;
    flagged_runs += std::abs(rise[i]) > 0.08;
  }

  const std::vector<Row> regimes = table_rows(path("study/report/regimes_C_in_CA.csv"), ',');
  ASSERT_EQ(regimes.size(), 5u);
  const std::vector<Row> phase = table_rows(path("study/report/phase_C_in_CA_pd.DC_ca.metanorms.csv"), ',');
  ASSERT_EQ(phase.size(), 5u);
  EXPECT_EQ(phase[0], (Row{"pd.DC", "ca.metanorms", "runs", "mean", "share_at_or_above"}));
  for (std::size_t p = 0; p < 4; ++p) {
    std::size_t above = 0, still = 0;
    double sum = 0;
    for (std::size_t i = 3 * p; i < 3 * p + 3; ++i) {
      above += cooperation[i] >= 0.45;
      still += std::abs(rise[i]) > 0.08;
      sum += cooperation[i];
    }
    EXPECT_EQ(regimes[p + 1], (Row{p < 2 ? "5" : "7", p % 2 ? "1" : "0", "3", std::to_string(above),
                                   std::to_string(3 - above), regimes[p + 1][5], "3", std::to_string(still)}));
    EXPECT_NEAR(std::stod(regimes[p + 1][5]), above / 3.0, 1e-15);
    // The grid's points in the same order: the first key outermost.
    EXPECT_EQ(phase[p + 1][0] + phase[p + 1][1] + phase[p + 1][2], regimes[p + 1][0] + regimes[p + 1][1] + "3");
    EXPECT_NEAR(std::stod(phase[p + 1][3]), sum / 3, 1e-12);
    EXPECT_NEAR(std::stod(phase[p + 1][4]), above / 3.0, 1e-15);
  }

  // The page names the options with the values used, and what it found.
  const std::string page = read_file(path("study/report.html"));
  EXPECT_NE(page.find("<h2>Regimes</h2>"), std::string::npos);
  EXPECT_NE(page.find("--regime C_in_CA=0.45"), std::string::npos);
  EXPECT_NE(page.find("--trend-threshold 0.08"), std::string::npos);
  if (flagged_runs > 0)
    EXPECT_NE(page.find(std::to_string(flagged_runs) + " of 12 runs checked were still changing"), std::string::npos);
  EXPECT_NE(page.find("Phase diagrams"), std::string::npos);
  EXPECT_NE(page.find("alt=\"Cooperation in the Collective Action game: each run\""), std::string::npos);

  // Without the options, the defaults: C_in_CA at 0.5, a share's trend threshold of 0.05.
  ASSERT_EQ(batch({"--report", study}).code, 0);
  const std::string again = read_file(path("study/report.html"));
  EXPECT_NE(again.find("--regime C_in_CA=0.5"), std::string::npos);
  EXPECT_NE(again.find("--trend-threshold 0.05"), std::string::npos);
}

TEST_F(SweepRegimes, TheOptionsAreRefusedWithTheReasonWhenWrongOrWithoutAReport) {
  const struct {
    Args args;
    const char* says;
  } cases[] = {
      {{"--replicates", "2", "--out", "x", "--regime", "C_in_CA=0.5"}, "--regime sets what the report shows"},
      {{"--replicates", "2", "--out", "x", "--trend-threshold", "0.1"}, "--trend-threshold sets what the report"},
      {{"--report", "x", "--regime", "cooperation=0.5"}, "OUTCOME one of C_in_CA, CC_in_PD"},
      {{"--report", "x", "--regime", "C_in_CA"}, "expects OUTCOME=THRESHOLD"},
      {{"--report", "x", "--regime", "C_in_CA=half"}, "'half' is not a number"},
      {{"--report", "x", "--trend-threshold", "-0.1"}, "not a number of 0 or more"},
      {{"--report", "x", "--trend-threshold", "nan"}, "not a number of 0 or more"},
  };
  for (const auto& c : cases) {
    const Outcome o = batch(c.args);
    EXPECT_EQ(o.code, 2) << c.args.back();
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(path("x")));
  }
}

// Runs without detailed tables give neither the number of agents at the
// end nor a trend: the page says so instead of drawing empty diagrams.
TEST_F(SweepRegimes, AnOutcomeNoRunGivesAndRunsWithoutDetailedTablesAreSaidSo) {
  const std::string study = path("study").string();
  ASSERT_EQ(batch({"--sweep", "pd.DC=5,7", "--set", "general.save_details=0", "--seed", "3", "--out", study,
                   "--report", "--regime", "n_agents_end=10"})
                .code,
            0);
  std::string page = read_file(path("study/report.html"));
  EXPECT_NE(page.find("No run gives n_agents_end"), std::string::npos);
  EXPECT_FALSE(fs::exists(path("study/report/regimes_n_agents_end.csv")));

  ASSERT_EQ(batch({"--report", study}).code, 0);
  page = read_file(path("study/report.html"));
  EXPECT_NE(page.find("so none could be checked for change"), std::string::npos);
  const std::vector<Row> regimes = table_rows(path("study/report/regimes_C_in_CA.csv"), ',');
  ASSERT_EQ(regimes.size(), 3u);
  EXPECT_EQ(regimes[1][6] + regimes[2][6], "00") << "no run with a trend";
}

}  // namespace
}  // namespace kivra::testing
