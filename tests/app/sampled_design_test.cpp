// Studies of a sampled design through kivra-batch: the points recorded in the
// plan and listed in runs.tsv are the ones the runs ran, common seeds give
// replicate r the same seed at every point, a larger N of a Sobol or
// sensitivity design extends a folder to what it would have been, and the
// command line refuses what it cannot plan before anything is made.

#include <gtest/gtest.h>

#include <set>

#include "csv_rows.h"
#include "report/bootstrap_interval.h"
#include "report/sensitivity_indices.h"
#include "study/run_numbering.h"
#include "study/text_fields.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

const Args kRanges = {"--range", "pd.DC=5..9", "--range", "general.mutation=log:0.001..0.1"};

// The lines of a file that begin with `prefix`, without it.
std::vector<std::string> lines_after(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : study::split_text(text, '\n'))
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

// The value of a column of a run's summary line.
std::string summary_value(const fs::path& run_dir, const std::string& column) {
  const std::vector<std::string> lines = study::split_text(read_file(run_dir / "kivramr.dat"), '\n');
  const std::vector<std::string> header = study::split_text(lines.at(0), '\t');
  const std::vector<std::string> values = study::split_text(lines.at(1), '\t');
  for (std::size_t i = 0; i < header.size(); ++i)
    if (header[i] == column) return values.at(i);
  return "(no column " + column + ")";
}

using SampledDesign = SweepTest;

TEST_F(SampledDesign, ThePlanRecordsThePointsAndEveryRunRunsItsPointWithItsSeed) {
  const fs::path out = path("sens");
  const Args args = with({"--design", "sensitivity:4", "--replicates", "2", "--common-seeds", "--seed", "11",
                          "--out", out.string(), "--jobs", "2"},
                         kRanges);
  const Outcome first = batch(args);
  ASSERT_EQ(first.code, 0) << first.err;

  const std::string plan = read_file(out / "sweep_plan.txt");
  EXPECT_EQ(lines_after(plan, "design: "), std::vector<std::string>{"sensitivity:4"});
  EXPECT_EQ(lines_after(plan, "range: "),
            (std::vector<std::string>{"pd.DC=5..9", "general.mutation=log:0.001..0.1"}));
  EXPECT_EQ(lines_after(plan, "common seeds: "), std::vector<std::string>{"yes"});
  // Four base rows of A, B and one AB point per key.
  const std::vector<std::string> points = lines_after(plan, "point: ");
  ASSERT_EQ(points.size(), 16u);

  const std::vector<std::string> runs = study::split_text(read_file(out / "runs.tsv"), '\n');
  ASSERT_EQ(runs.size(), 1u + 32u + 1u);  // the header, two runs a point, the final line end
  EXPECT_EQ(runs[0], "index\tseed\tpd.DC\tgeneral.mutation");
  std::set<std::string> mutation_values;
  for (std::size_t i = 0; i < 32; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const std::vector<std::string> point = study::split_text(points[i / 2], ',');
    ASSERT_EQ(point.size(), 2u);
    // Replicate r of every point takes seed 11 + r.
    const std::string seed = std::to_string(11 + i % 2);
    EXPECT_EQ(runs[i + 1], std::to_string(i) + "\t" + seed + "\t" + point[0] + "\t" + point[1]);
    // The run ran with its point's values, as its own summary line says.
    const fs::path run_dir = out / study::run_folder_name(i);
    EXPECT_EQ(summary_value(run_dir, "r_seed"), seed);
    EXPECT_EQ(summary_value(run_dir, "DC"), point[0]);
    // The summary writes the rate with three decimals.
    EXPECT_NEAR(std::stod(summary_value(run_dir, "mutation")), std::stod(point[1]), 0.0005 + 1e-12);
    mutation_values.insert(point[1]);
  }
  EXPECT_GT(mutation_values.size(), 4u);  // the points differ

  // The same command again finds every run done and changes nothing.
  const auto before = tree_of(out);
  const Outcome again = batch(args);
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(tree_of(out), before);
}

TEST_F(SampledDesign, ALatinHypercubeDrawsItsPointsFromTheSeedAndAnotherSeedIsAnotherStudy) {
  const Args design = with({"--design", "latin-hypercube:5", "--jobs", "2"}, kRanges);
  ASSERT_EQ(batch(with(design, {"--seed", "3", "--out", path("a").string()})).code, 0);
  ASSERT_EQ(batch(with(design, {"--seed", "3", "--out", path("b").string()})).code, 0);
  ASSERT_EQ(batch(with(design, {"--seed", "4", "--out", path("c").string()})).code, 0);
  const auto points = [&](const char* name) { return lines_after(read_file(path(name) / "sweep_plan.txt"), "point: "); };
  EXPECT_EQ(points("a"), points("b"));
  EXPECT_NE(points("a"), points("c"));
  // Each integer of pd.DC 5..9 once: five strata of five values.
  std::set<std::string> dc;
  for (const std::string& p : points("a")) dc.insert(study::split_text(p, ',').at(0));
  EXPECT_EQ(dc, (std::set<std::string>{"5", "6", "7", "8", "9"}));
  // Without --seed, the folder's seed and so its points are kept.
  const Outcome resumed = batch(with(design, {"--out", path("a").string()}));
  EXPECT_EQ(resumed.code, 0) << resumed.err;
  EXPECT_EQ(points("a"), points("b"));
}

TEST_F(SampledDesign, ALargerNExtendsTheFolderToTheStudyPlannedAtThatNFromTheStart) {
  for (const char* kind : {"sobol", "sensitivity"}) {
    SCOPED_TRACE(kind);
    const std::string name = kind;
    const auto design = [&](int n, const fs::path& out) {
      return with({"--design", name + ":" + std::to_string(n), "--replicates", "2", "--seed", "21", "--out",
                   out.string(), "--jobs", "2"},
                  kRanges);
    };
    const fs::path extended = path(name + "_extended"), whole = path(name + "_whole");
    ASSERT_EQ(batch(design(2, extended)).code, 0);
    const std::string first_run = read_file(extended / "run_0000" / "kivramr.dat");
    const Outcome more = batch(design(4, extended));
    ASSERT_EQ(more.code, 0) << more.err;
    EXPECT_NE(more.err.find("its runs are kept"), std::string::npos) << more.err;
    ASSERT_EQ(batch(design(4, whole)).code, 0);
    EXPECT_EQ(tree_of(extended), tree_of(whole));
    EXPECT_EQ(read_file(extended / "run_0000" / "kivramr.dat"), first_run);

    // A smaller N, or another range, is another study.
    const auto before = tree_of(extended);
    for (const Args& other : {design(2, extended), with(design(8, extended), {"--cycles", "20"})}) {
      const Outcome refused = batch(other);
      EXPECT_EQ(refused.code, 2) << refused.err;
      EXPECT_NE(refused.err.find("another plan"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(tree_of(extended), before);
  }
}

TEST_F(SampledDesign, ALatinHypercubeIsNotExtendedAndNWarnsWhenNotAPowerOfTwo) {
  const fs::path out = path("lhs");
  ASSERT_EQ(batch(with({"--design", "latin-hypercube:2", "--seed", "5", "--out", out.string()}, kRanges)).code, 0);
  const Outcome refused = batch(with({"--design", "latin-hypercube:4", "--seed", "5", "--out", out.string()}, kRanges));
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("another plan"), std::string::npos) << refused.err;

  const Outcome warned = batch(with({"--design", "sobol:3", "--seed", "5", "--out", path("sobol").string()}, kRanges));
  EXPECT_EQ(warned.code, 0) << warned.err;
  EXPECT_NE(warned.err.find("not a power of two"), std::string::npos) << warned.err;
  EXPECT_NE(warned.err.find("2 or 4"), std::string::npos) << warned.err;
}

// The report's indices are those the estimators give for the outcomes the
// runs' own summaries hold, in the design's order, with the bootstrap seeded
// from the study's seed; a run that failed takes its base row out.
TEST_F(SampledDesign, TheSensitivityCsvHoldsTheIndicesOfTheRunsOwnOutcomes) {
  const std::string study = path("sens").string();
  constexpr std::size_t kRows = 8, kKeys = 3;
  constexpr int kReplicates = 2;
  const Outcome made = batch({"--design", "sensitivity:8", "--range", "pd.DC=5..12", "--range",
                              "general.mutation=log:0.001..0.1", "--range", "ca.punishment=0..1", "--replicates", "2",
                              "--seed", "9", "--cycles", "12", "--out", study, "--jobs", "2", "--report"});
  ASSERT_EQ(made.code, 0) << made.err;

  const auto check = [&](const std::string& column, const std::string& outcome, std::size_t failed_row,
                         report::SensitivityEstimate& want) {
    SCOPED_TRACE(outcome);
    report::SensitivityRuns runs;
    runs.keys = kKeys;
    runs.base_rows = kRows;
    runs.replicates = kReplicates;
    for (std::size_t i = 0; i < kRows * (kKeys + 2) * kReplicates; ++i) {
      const bool lost = i / (kReplicates * (kKeys + 2)) == failed_row;
      runs.outcomes.push_back(lost ? NAN : std::stod(summary_value(fs::path(study) / study::run_folder_name(i), column)));
    }
    want = report::sensitivity_indices(runs, report::interval_seed(9, "sensitivity|" + outcome));
    ASSERT_TRUE(want.no_estimate.empty()) << want.no_estimate;
    const std::vector<CsvRow> rows = csv_rows_of(read_file(fs::path(study) / "report" / ("sensitivity_" + outcome + ".csv")));
    ASSERT_EQ(rows.size(), 1 + kKeys);
    EXPECT_EQ(rows[0].at(0), "key");
    const char* keys[] = {"pd.DC", "general.mutation", "ca.punishment"};
    for (std::size_t k = 0; k < kKeys; ++k) {
      SCOPED_TRACE(keys[k]);
      const CsvRow& row = rows[k + 1];
      EXPECT_EQ(row.at(0), keys[k]);
      const report::IndexEstimate& first = want.first_order.at(k);
      const report::IndexEstimate& total = want.total.at(k);
      const std::vector<double> expected = {first.value, first.low, first.high, double(first.cannot_be_told_from_zero),
                                            total.value, total.low, total.high, double(total.cannot_be_told_from_zero),
                                            double(want.rows_used), double(want.rows_left_out),
                                            want.parameters_variance, want.seed_variance, want.seed_share, 1.0};
      for (std::size_t f = 0; f < expected.size(); ++f) EXPECT_EQ(csv_number(row.at(f + 1)), expected[f]) << rows[0].at(f + 1);
    }
  };
  report::SensitivityEstimate whole, without_row;
  check("av_wealt", "av_wealt", kRows, whole);
  EXPECT_EQ(whole.rows_left_out, 0u);
  const std::string page = read_file(fs::path(study) / "report.html");
  EXPECT_NE(page.find("Which keys matter"), std::string::npos);
  EXPECT_NE(page.find("did not use common seeds"), std::string::npos);

  // A run whose folder is lost leaves its base row out of every index.
  fs::remove_all(fs::path(study) / study::run_folder_name(3 * (kKeys + 2) * kReplicates + 1));
  ASSERT_EQ(batch({"--report", study}).code, 0);
  check("av_wealt", "av_wealt", 3, without_row);
  EXPECT_EQ(without_row.rows_left_out, 1u);
  EXPECT_NE(read_file(fs::path(study) / "report.html").find("1 base row was left out whole"), std::string::npos);
}

TEST_F(SampledDesign, TheCommandLineRefusesWhatItCannotPlanNamingTheFlagAndMakesNothing) {
  struct Case {
    Args args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"--design", "sobol"}, "--design: the design sobol needs its sample size"},
      {{"--design", "cube:4"}, "--design: 'cube:4' is no design"},
      {{"--design", "sensitivity:1", "--range", "pd.DC=5..9"}, "--design: the design sensitivity needs"},
      {{"--design", "sobol:4"}, "--design sobol:4 draws its points over ranges"},
      {{"--range", "pd.DC=5..9"}, "--range gives the keys of a sampled design"},
      {{"--design", "sobol:4", "--range", "pd.XX=1..2"}, "--range: 'pd.XX' is not a key"},
      {{"--design", "sobol:4", "--range", "pd.DC=9..5"}, "--range:"},
      {{"--design", "sobol:4", "--range", "general.mutation=log:0..0.1"}, "--range:"},
      {{"--design", "sobol:4", "--range", "pd.DC=5..9", "--range", "PD.dc=6..7"}, "--range:"},
      {{"--design", "sobol:4", "--range", "pd.DC=5..9", "--sweep", "pd.DC=5,6"}, "--range pd.DC is also swept"},
      {{"--design", "sobol:4", "--range", "pd.DC=5..9", "--set", "pd.DC=6"}, "--set pd.DC also has a range"},
      {{"--design", "sobol:4", "--range", "pd.DC=5..9", "--sweep", "pd.CC=3,4"}, "--sweep lists the values of a grid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const fs::path out = path("never");
    const Outcome refused = batch(with(c.args, {"--out", out.string()}));
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace kivra::testing
