/*
 * Drives kivra-batch through batch_main in the same process, with a 30-cycle settings file that
 * switches on every table. Each test checks the exit code (0 done; 1 for an output failure or a
 * study not complete; 2 for a refused command line or settings file), the message on err and the
 * files written. Several tests compare whole folders: the same seed gives the same bytes, numbers
 * with leading zeros read as decimal, and neither the number of jobs nor sharding changes what is
 * written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/batch/batch_main.h"
#include "study/run_numbering.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"
#include "small_run.h"
#include "temp_folder.h"

namespace kivra::batch {
namespace {

namespace fs = std::filesystem;

using kivra::testing::TempFolder;

using kivra::testing::read_file;

// Every file under a folder, by its path relative to the folder; the study's
// database, derived from the others, left out.
std::map<std::string, std::string> files_under(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != "study.sqlite") files[fs::relative(e.path(), dir).string()] = read_file(e.path());
  return files;
}

struct Result {
  int code;
  std::string out, err;
};

// A small world that runs in a blink, writing every table.
class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = folder_.path() / "kivraopt.ini";
    // Thirty cycles with the detailed, summary and one-cycle tables all switched on, so each run
    // writes all three.
    std::ofstream(settings_) << testing::small_run_settings(
        30, "save_details=1\nsave_summary=1\nsave_onecycle=1\ncycletosave=12\n");
  }

  Result batch(std::vector<std::string> args) {
    args.insert(args.begin(), {"--settings", settings_.string()});
    std::ostringstream out, err;
    BatchEnvironment env;
    env.default_settings = folder_.path() / "absent.ini";
    const int code = batch_main(args, out, err, env);
    return {code, out.str(), err.str()};
  }

  fs::path out(const std::string& name) { return folder_.path() / name; }

  TempFolder folder_;
  fs::path settings_;
};

TEST(RunPlan, SweepsMultiplyWithTheFirstOutermostAndSeedsCountUp) {
  const std::vector<study::KeySweep> sweeps = {{"pd", "DC", {"5", "6"}}, {"general", "sexual", {"0", "1", "1"}}};
  const study::RunPlan plan(sweeps, 2, 100);
  // 2 × 3 combinations × 2 replicates give 12 runs. Run i is combination i / 2, replicate i % 2,
  // and the last sweep counts fastest. For example, run 6 is combination 3: DC "6", sexual "0".
  // Run 7 is its second replicate, with seed 100 + 7.
  ASSERT_EQ(plan.runs(), 12u);
  EXPECT_EQ(plan.combinations(), 6u);
  EXPECT_EQ(plan.run(0).swept[0].value, "5");
  EXPECT_EQ(plan.run(0).swept[1].value, "0");
  EXPECT_EQ(plan.run(1).swept[1].value, "0");  // replicates sit innermost
  EXPECT_EQ(plan.run(2).swept[1].value, "1");
  EXPECT_EQ(plan.run(6).swept[0].value, "6");
  EXPECT_EQ(plan.run(11).seed, 111u);
  EXPECT_EQ(plan.table_header() + plan.table_line(0) + plan.table_line(7),
            "index\tseed\tpd.DC\tgeneral.sexual\n0\t100\t5\t0\n7\t107\t6\t0\n");
  EXPECT_EQ(study::run_folder_name(7), "run_0007");
  EXPECT_EQ(study::run_folder_name(12345), "run_12345");
  EXPECT_EQ(study::run_index_of_folder("run_0007"), 7);
  EXPECT_EQ(study::run_index_of_folder("run_12345"), 12345);
  // Only the exact form run_folder_name writes is read back: four digits with zeros in front, or
  // more digits with none in front. Everything else gives -1.
  for (const char* other : {"run_007", "run_00007", "run_7", "run_-001", "run_0007x", "Run_0007", "run_"})
    EXPECT_EQ(study::run_index_of_folder(other), -1) << other;
}

TEST_F(Batch, CommandLinesThatCannotBeTakenExitWithTwoAndAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--frobnicate"}, "frobnicate"},
      {{"--set", "pd.XY=3"}, "'pd.XY' is not a key"},
      {{"--set", "DC=3"}, "SECTION.KEY=VALUE"},
      {{"--seed", "abc"}, "seed"},
      {{"--seed", "-4"}, "seed"},
      {{"--cycles", "1e99"}, "cycles"},
      {{"--shard", "3/2", "--seed", "1"}, "I/N"},
      {{"--shard", "0/2"}, "needs --seed"},
      {{"--replicates", "0"}, "replicates"},
  };
  // Each case must exit with 2 and say the given words on err; --help alone exits with 0.
  for (const Case& c : cases) {
    const Result r = batch(c.args);
    EXPECT_EQ(r.code, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(batch({"--help"}).code, 0);
}

TEST_F(Batch, TheSameSeedWritesTheSameTablesByteForByte) {
  const Result first = batch({"--seed", "7", "--out", out("a").string()});
  const Result second = batch({"--seed", "7", "--out", out("b").string()});
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_NE(first.out.find("seed 7"), std::string::npos);
  const auto a = files_under(out("a")), b = files_under(out("b"));
  EXPECT_EQ(a, b);
  // The tables and the run's record and lock are compared; study.sqlite is left out by
  // files_under.
  EXPECT_EQ(a.size(), 5u);  // detailed table, summary, one-cycle table, the run's record and its lock
  EXPECT_EQ(std::count(a.at("kivradet.dat").begin(), a.at("kivradet.dat").end(), '\n'), 31);
}

TEST_F(Batch, NumbersWithLeadingZerosAreDecimal) {
  // "010" and "0030" must read as 10 and 30 and write the same files as the plain numbers, not be
  // taken as octal.
  const Result zeros = batch({"--seed", "010", "--cycles", "0030", "--out", out("zeros").string()});
  const Result plain = batch({"--seed", "10", "--cycles", "30", "--out", out("plain").string()});
  ASSERT_EQ(zeros.code, 0) << zeros.err;
  EXPECT_NE(zeros.out.find("cycles 30\t"), std::string::npos) << zeros.out;
  EXPECT_NE(zeros.out.find("\tseed 10\n"), std::string::npos) << zeros.out;
  EXPECT_EQ(files_under(out("zeros")), files_under(out("plain")));
}

TEST_F(Batch, ARefusedSettingExitsWithItsMessageAndWritesNothing) {
  // A width the settings refuse stops the run before the output folder is made.
  const Result r = batch({"--set", "general.w_width=3", "--out", out("x").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("The minimum world's width is 4!"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out("x")));

  // Too many first agents for the small world is limited, not refused: exit 0, with the key named
  // on err.
  const Result crowded = batch({"--set", "general.ini_n_agents=60", "--out", out("y").string()});
  EXPECT_EQ(crowded.code, 0) << crowded.err;
  EXPECT_NE(crowded.err.find("ini_n_agents"), std::string::npos) << "the limited count is reported: " << crowded.err;
}

TEST_F(Batch, ASettingsFileWithAMistakeIsRefusedNamingTheFileTheLineAndTheKeyUnlessTheLenientReadIsAsked) {
  const struct {
    std::string text;
    std::string says;
  } cases[] = {
      {"[general]\nw_widht=10\n", "line 2: w_widht is not a key of the section [general]"},
      {"[general]\nw_width=10x\n", "line 2: general.w_width=10x: '10x' is not a valid integer value"},
      {"[general]\nsave_details=1\n\nn_cycles=abc\n", "line 4: general.n_cycles=abc: 'abc' is not a valid integer value"},
      {"; a comment\n[generl]\nsave_summary=1\n", "line 2: [generl] is not a section of the settings file"},
      {"[general]\nflat=2\n", "line 2: general.flat is a switch, 0 or 1, not 2"},
      {"[general]\nw_width 10\n", "line 2: 'w_width 10' is no KEY=VALUE line"},
      {"w_width=10\n[general]\n", "line 1: w_width=10 stands before the first [section]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each bad text is refused the same way for a single run and for a sweep. The message gives
    // the file, the line and the reason and points to --lenient-settings, and neither output
    // folder is created.
    std::ofstream(settings_) << c.text;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--seed", "1", "--out", out("single").string()},
          std::vector<std::string>{"--sweep", "pd.DC=5,6", "--seed", "1", "--out", out("sweep").string()}}) {
      const Result r = batch(args);
      EXPECT_EQ(r.code, 2) << args[0] << r.err;
      EXPECT_NE(r.err.find("kivra-batch: " + settings_.string() + " " + c.says), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("--lenient-settings"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(out("single")));
    EXPECT_FALSE(fs::exists(out("sweep")));
  }

  // Read as the desktop program reads it, when asked; a sweep's plan records it.
  const Result single = batch({"--lenient-settings", "--cycles", "5", "--seed", "1", "--out", out("single").string()});
  EXPECT_EQ(single.code, 0) << single.err;
  const std::vector<std::string> lenient_sweep = {"--lenient-settings", "--cycles", "5", "--sweep", "pd.DC=5,6",
                                                  "--seed", "1", "--out", out("sweep").string()};
  ASSERT_EQ(batch(lenient_sweep).code, 0);
  EXPECT_NE(read_file(out("sweep") / "sweep_plan.txt").find("\nsettings file: read leniently\n"), std::string::npos)
      << read_file(out("sweep") / "sweep_plan.txt");
  // The settings file still holds the last bad text, so the same sweep read strictly is refused
  // again.
  const Result strict_restart = batch({"--cycles", "5", "--sweep", "pd.DC=5,6", "--seed", "1", "--out",
                                       out("sweep").string()});
  EXPECT_EQ(strict_restart.code, 2) << strict_restart.err;

  // Every key the desktop program writes is known.
  fs::remove(settings_);
  // A settings file saved from default parameters holds every key the desktop program writes; a
  // strict read must take them all.
  kivra::save_settings(settings_, TSimParams(), OptionsModel(), {5, 5, 5, 5});
  const Result desktop = batch({"--cycles", "5", "--seed", "1", "--out", out("desktop").string()});
  EXPECT_EQ(desktop.code, 0) << desktop.err << read_file(settings_);
}

TEST_F(Batch, AnOutputFailureExitsWithOneNamingTheFileAndTheReason) {
  fs::create_directories(out("full"));
  fs::create_symlink("/dev/full", out("full") / "kivradet.dat");
  const Result full = batch({"--seed", "1", "--out", out("full").string()});
  EXPECT_EQ(full.code, 1);
  EXPECT_NE(full.err.find("kivradet.dat"), std::string::npos) << full.err;
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;

  // An --out that names a regular file cannot be used as a folder: exit 1, naming it.
  std::ofstream(out("plain")) << "a file, not a folder";
  const Result not_folder = batch({"--seed", "1", "--out", out("plain").string()});
  EXPECT_EQ(not_folder.code, 1);
  EXPECT_NE(not_folder.err.find("plain"), std::string::npos) << not_folder.err;
}

TEST_F(Batch, ASweepWritesEveryRunAndOneSummaryInRunOrderWhateverTheJobs) {
  const std::vector<std::string> sweep = {"--sweep", "pd.DC=5,6", "--replicates", "2", "--seed", "40"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = sweep;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  // One job and two jobs must leave byte-identical folders.
  const Result one = batch(with({"--jobs", "1", "--out", out("one").string()}));
  const Result two = batch(with({"--jobs", "2", "--out", out("two").string()}));
  ASSERT_EQ(one.code, 0) << one.err;
  ASSERT_EQ(two.code, 0) << two.err;
  EXPECT_EQ(files_under(out("one")), files_under(out("two")));

  // 2 values × 2 replicates give 4 runs with seeds 40 to 43; replicates of a value sit next to
  // each other.
  EXPECT_EQ(read_file(out("one") / "runs.tsv"), "index\tseed\tpd.DC\n0\t40\t5\n1\t41\t5\n2\t42\t6\n3\t43\t6\n");
  const std::string summary = read_file(out("one") / "kivramr.dat");
  EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 5);  // the header and four runs
  for (int i = 0; i < 4; ++i) {
    const std::string run = read_file(out("one") / study::run_folder_name(i) / "kivramr.dat");
    // Each run's own summary without its header line must appear in the study's summary.
    EXPECT_NE(summary.find(run.substr(run.find('\n') + 1)), std::string::npos) << "run " << i;
  }
}

TEST_F(Batch, ShardsCollectedGiveTheUnshardedSummaryAndCompleteRunsAreSkipped) {
  const std::vector<std::string> sweep = {"--sweep", "ca.v_vr=1,2,3", "--seed", "9", "--jobs", "1"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = sweep;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  ASSERT_EQ(batch(with({"--out", out("whole").string()})).code, 0);
  // A shard writes only its runs and no study summary, so collecting after shard 0/2 alone finds
  // run_0001 incomplete and exits with 1.
  ASSERT_EQ(batch(with({"--shard", "0/2", "--out", out("parts").string()})).code, 0);
  EXPECT_FALSE(fs::exists(out("parts") / "kivramr.dat"));
  const Result partial = batch({"--collect", out("parts").string()});
  EXPECT_EQ(partial.code, 1);
  EXPECT_NE(partial.err.find("run_0001 is not complete"), std::string::npos) << partial.err;

  ASSERT_EQ(batch(with({"--shard", "1/2", "--out", out("parts").string()})).code, 0);
  // Of the three runs, shard 1/2 holds run_0001 alone; running that shard again finds it complete
  // and skips it. Collecting both shards must give the same summary as the unsharded sweep.
  const Result again = batch(with({"--shard", "1/2", "--out", out("parts").string()}));
  EXPECT_NE(again.out.find("ran 0\tskipped 1"), std::string::npos) << again.out;
  ASSERT_EQ(batch({"--collect", out("parts").string()}).code, 0);
  EXPECT_EQ(read_file(out("parts") / "kivramr.dat"), read_file(out("whole") / "kivramr.dat"));
}

}  // namespace
}  // namespace kivra::batch
