// Replicates until sure through kivra-batch: the runs a folder holds are
// exactly those the rounds choose from the runs' own outcomes, each the very
// run a study of every replicate makes at that index; the folder does not
// depend on --jobs nor on a stop in the middle of a round; the points that
// reach M are named; the command line refuses what it cannot plan.

#include <gtest/gtest.h>

#include <set>

#include "app/batch/batch_options.h"
#include "csv_rows.h"
#include "report/measures.h"
#include "report/regime_choices.h"
#include "sqlite_shell.h"
#include "study/run_numbering.h"
#include "study/run_preparation.h"
#include "study/study_runner.h"
#include "study/text_fields.h"
#include "study/until_sure.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

// Two points of a 10 x 10 world; M = 15, three rounds at most. The width is
// chosen so that, with these seeds, the point of 40 agents is sure after its
// second round and that of 10 agents, whose outcome spreads wider, goes on to
// M (the test checks that both happen).
constexpr int kMost = 15;
const Args kPoints = {"--sweep", "general.ini_n_agents=10,40", "--seed", "31"};
const Args kUntilSure = {"--until-ci", "C_in_CA=0.04", "--max-replicates", "15"};

// The run folders a study folder holds, by index.
std::set<std::size_t> run_folders(const fs::path& out) {
  std::set<std::size_t> runs;
  for (const auto& e : fs::directory_iterator(out))
    if (const long long i = study::run_index_of_folder(e.path().filename().string()); i >= 0)
      runs.insert(static_cast<std::size_t>(i));
  return runs;
}

// A run's outcome, read from its own summary line.
double outcome_of_run(const fs::path& run_dir, const std::string& outcome) {
  return study::summary_outcome(
      study::split_text(read_file(run_dir / "kivramr.dat"), '\n').at(1), outcome, '.');
}

class UntilSure : public SweepTest {
 protected:
  Outcome until_sure(const fs::path& out, const Args& more = {}) {
    return batch(with(with(kPoints, kUntilSure), with({"--out", out.string()}, more)));
  }
};

TEST_F(UntilSure, TheFolderHoldsTheRunsTheRoundsChoseEachAsAStudyOfEveryReplicateMakesIt) {
  // Every replicate of every point, numbered as the rounds number them.
  const fs::path every = path("every");
  ASSERT_EQ(batch(with(kPoints, {"--replicates", std::to_string(kMost), "--out", every.string()})).code, 0);
  // The rounds, worked out here from those runs' own outcomes.
  const study::UntilSure rule{"C_in_CA", 0.04, kMost, study::kReplicatesPerRound};
  std::vector<std::vector<double>> outcomes(2);
  for (std::size_t p = 0; p < 2; ++p)
    for (int r = 0; r < kMost; ++r)
      outcomes[p].push_back(
          outcome_of_run(every / study::run_folder_name(p * kMost + static_cast<std::size_t>(r)), "C_in_CA"));
  const study::StudyStanding expected = study::study_standing(outcomes, rule);
  ASSERT_TRUE(expected.finished);
  // The fixture shows both ends of the rule: a point sure after one round, one that reaches M.
  ASSERT_EQ(expected.points[1].progress, study::PointProgress::sure);
  ASSERT_EQ(expected.points[1].replicates, 2 * study::kReplicatesPerRound);
  ASSERT_EQ(expected.reached_max, std::vector<std::size_t>{0});
  std::set<std::size_t> chosen;
  for (std::size_t p = 0; p < 2; ++p)
    for (int r = 0; r < expected.points[p].replicates; ++r) chosen.insert(p * kMost + static_cast<std::size_t>(r));

  const fs::path one_job = path("jobs1"), two_jobs = path("jobs2");
  const Outcome done = until_sure(two_jobs, {"--jobs", "2"});
  ASSERT_EQ(done.code, 0) << done.err;
  EXPECT_EQ(run_folders(two_jobs), chosen);
  // The closing line counts the runs made and names the point that reached M.
  EXPECT_NE(done.out.find("runs " + std::to_string(chosen.size()) + "\tran " + std::to_string(chosen.size())),
            std::string::npos)
      << done.out;
  EXPECT_NE(done.out.find("reached 15: point 0\n"), std::string::npos) << done.out;
  // Each run is byte for byte the one the study of every replicate made.
  const auto tree = tree_of(two_jobs), every_tree = tree_of(every);
  for (std::size_t i : chosen) {
    const std::string run = study::run_folder_name(i);
    for (const auto& [name, content] : tree)
      if (name.rfind(run + "/", 0) == 0) EXPECT_EQ(content, every_tree.at(name)) << name;
  }
  // The summary holds the chosen runs' lines in run order.
  std::string lines;
  for (std::size_t i : chosen)
    lines += study::split_text(read_file(every / study::run_folder_name(i) / "kivramr.dat"), '\n').at(1) + "\n";
  const std::string summary = read_file(two_jobs / "kivramr.dat");
  EXPECT_EQ(summary.substr(summary.find('\n') + 1), lines);

  // One job at a time gives the same folder.
  ASSERT_EQ(until_sure(one_job, {"--jobs", "1"}).code, 0);
  EXPECT_EQ(tree_of(one_job), tree);
  // The same command again finds every run done and makes nothing more.
  const Outcome again = until_sure(one_job, {"--jobs", "2"});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("ran 0\tskipped " + std::to_string(chosen.size())), std::string::npos) << again.out;
  EXPECT_EQ(tree_of(one_job), tree);
}

// Stopped while the second round's runs are under way (as a window's Stop
// does), the study started again by the same command goes on with the round
// it was in, to the folder of a study never stopped.
TEST_F(UntilSure, AStudyStoppedInTheMiddleOfARoundGoesOnToTheSameFolder) {
  const fs::path whole = path("whole"), stopped = path("stopped");
  ASSERT_EQ(until_sure(whole, {"--jobs", "2"}).code, 0);

  std::ostringstream out, err;
  const batch::ParsedOptions parsed =
      batch::parse_batch_options(with(with({"--settings", settings_.string()}, kPoints),
                                      with(kUntilSure, {"--out", stopped.string(), "--jobs", "2"})),
                                 out, err);
  ASSERT_TRUE(parsed.options) << err.str();
  const batch::BatchOptions& o = *parsed.options;
  const study::StudyRunSetup setup{o.study, study::settings_source(o.settings_file, path("absent.ini")), o.out,
                                   o.jobs, '.'};
  // Point 0's second round begins with its run 5.
  const std::size_t second_round = study::kReplicatesPerRound;
  struct StopInSecondRound : study::StudyObserver {
    study::StopRequest* stop = nullptr;
    std::size_t at = 0;
    void cycle_reached(const study::CycleReached& c) override {
      if (c.run == at) stop->request(study::StopKind::stop_with_checkpoint, "the test");
    }
  } observer;
  study::StopRequest stop;
  observer.stop = &stop;
  observer.at = second_round;
  const study::StudyOutcome first = study::run_study(setup, observer, stop);
  ASSERT_EQ(first.result, study::StudyOutcome::Result::stopped);
  EXPECT_TRUE(fs::exists(stopped / study::run_folder_name(second_round) / "kivra.checkpoint"));
  EXPECT_FALSE(fs::exists(stopped / study::run_folder_name(second_round) / "run.done"));
  // Nothing of the third round yet.
  EXPECT_FALSE(fs::exists(stopped / study::run_folder_name(2 * study::kReplicatesPerRound)));

  const Outcome restarted = until_sure(stopped, {"--jobs", "2"});
  ASSERT_EQ(restarted.code, 0) << restarted.err;
  EXPECT_NE(restarted.err.find("run " + std::to_string(second_round) + " goes on from its checkpoint"),
            std::string::npos)
      << restarted.err;
  EXPECT_EQ(tree_of(stopped), tree_of(whole));
}

TEST_F(UntilSure, CollectAndTheReportTakeTheRunsTheRoundsNeededAndNameThePointsAtM) {
  const fs::path out = path("sure");
  ASSERT_EQ(until_sure(out).code, 0);
  const std::set<std::size_t> made = run_folders(out);
  ASSERT_LT(made.size(), 2u * kMost);

  // The runs never needed are not missing.
  const Outcome collected = batch({"--collect", out.string()});
  EXPECT_EQ(collected.code, 0) << collected.err;
  EXPECT_EQ(collected.out, "collected " + std::to_string(made.size()) + " of " + std::to_string(made.size()) +
                               " runs\treached 15: point 0\n");
  std::string made_runs;
  for (std::size_t i : made) made_runs += std::to_string(i) + "\n";
  const fs::path database = out / "study.sqlite";
  EXPECT_EQ(shell(database, "SELECT run FROM runs ORDER BY run"), made_runs);
  EXPECT_EQ(shell(database, "SELECT count(*) FROM left_out"), "0\n");
  const Outcome reported = batch({"--report", out.string()});
  ASSERT_EQ(reported.code, 0) << reported.err;
  const std::string page = read_file(out / "report.html");
  EXPECT_NE(page.find("<h2>Replicates until sure</h2>"), std::string::npos);
  EXPECT_NE(page.find("--until-ci C_in_CA=0.04 --max-replicates 15"), std::string::npos);
  EXPECT_NE(page.find("1 point reached 15 replicates without being sure: general.ini_n_agents=10"), std::string::npos);
  EXPECT_NE(page.find(std::to_string(made.size()) + " of " + std::to_string(made.size()) + " runs complete and verified"), std::string::npos);

  // The CSV: a line per point, its replicates, the half width its runs give.
  const std::vector<CsvRow> rows = csv_rows_of(read_file(out / "report" / "until_sure.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (CsvRow{"general.ini_n_agents", "point", "replicates", "verified", "half_width", "asked_half_width",
                             "max_replicates", "state"}));
  const study::UntilSure rule{"C_in_CA", 0.04, kMost, study::kReplicatesPerRound};
  for (std::size_t p = 0; p < 2; ++p) {
    std::vector<double> outcomes;
    for (std::size_t i : made)
      if (i / kMost == p) outcomes.push_back(outcome_of_run(out / study::run_folder_name(i), "C_in_CA"));
    const study::PointStanding s = study::point_standing(outcomes, rule);
    EXPECT_EQ(csv_number(rows[p + 1][2]), static_cast<double>(outcomes.size()));
    EXPECT_EQ(csv_number(rows[p + 1][3]), static_cast<double>(outcomes.size()));
    EXPECT_NEAR(csv_number(rows[p + 1][4]), s.half_width, 1e-9);
    EXPECT_EQ(rows[p + 1][7], p == 0 ? "reached_max" : "sure");
  }

  // A run the rounds needed that is gone is named, as any missing run is.
  const std::size_t needed = *std::next(made.begin(), 2);
  fs::remove_all(out / study::run_folder_name(needed));
  const Outcome short_of_one = batch({"--collect", out.string()});
  EXPECT_EQ(short_of_one.code, 1);
  EXPECT_NE(short_of_one.err.find(study::run_folder_name(needed)), std::string::npos) << short_of_one.err;
  EXPECT_EQ(shell(database, "SELECT run FROM left_out"), std::to_string(needed) + "\n");
}

TEST_F(UntilSure, TheCommandLineRefusesWhatItCannotPlanNamingTheFlagAndMakesNothing) {
  struct Case {
    Args args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"--until-ci", "C_in_XX=0.1", "--max-replicates", "10"}, "expects OUTCOME=HALF_WIDTH with OUTCOME one of C_in_CA, "},
      {{"--until-ci", "n_agents_end=1", "--max-replicates", "10"}, "expects OUTCOME=HALF_WIDTH with OUTCOME one of C_in_CA, "},
      {{"--until-ci", "std_weal=1", "--max-replicates", "10"}, "--until-ci std_weal=1: expects OUTCOME=HALF_WIDTH"},
      {{"--until-ci", "C_in_CA", "--max-replicates", "10"}, "expects OUTCOME=HALF_WIDTH with OUTCOME one of C_in_CA, "},
      {{"--until-ci", "C_in_CA=0", "--max-replicates", "10"}, "is not a number above 0"},
      {{"--until-ci", "C_in_CA=-0.1", "--max-replicates", "10"}, "is not a number above 0"},
      {{"--until-ci", "C_in_CA=wide", "--max-replicates", "10"}, "is not a number above 0"},
      {{"--until-ci", "C_in_CA=0.1"}, "--until-ci needs --max-replicates"},
      {{"--max-replicates", "10"}, "--max-replicates is the most replicates --until-ci runs"},
      {{"--until-ci", "C_in_CA=0.1", "--max-replicates", "4"}, "--max-replicates"},
      {{"--until-ci", "C_in_CA=0.1", "--max-replicates", "10", "--replicates", "3"}, "--replicates"},
      {{"--until-ci", "C_in_CA=0.1", "--max-replicates", "10", "--shard", "0/2", "--seed", "1"},
       "--until-ci with --shard"},
      // Every seed of each point's block of M is the point's, whether its rounds run it or not.
      {{"--until-ci", "C_in_CA=0.1", "--max-replicates", "10", "--seed", "2147483630"},
       "--seed 2147483630 gives the last of the 20 runs the seed 2147483649"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const fs::path out = path("never");
    const Outcome refused = batch(with(c.args, {"--sweep", "pd.DC=4,10", "--out", out.string()}));
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// The report titles, rounds and reads each point's outcome by its measure: an
// outcome a study may run until sure of that the report has no measure of
// would be shown with another's decimals.
TEST(UntilSureOutcomes, AreTheReportsMeasuresThatARunsSummaryHolds) {
  std::set<std::string> of_report;
  for (std::size_t m = 0; m < batch::kMeasureCount; ++m)
    if (batch::measures()[m].summary_column[0]) of_report.insert(batch::outcome_name(m));
  const std::vector<std::string>& outcomes = study::until_sure_outcomes();
  EXPECT_EQ(std::set<std::string>(outcomes.begin(), outcomes.end()), of_report);
}

}  // namespace
}  // namespace kivra::testing
