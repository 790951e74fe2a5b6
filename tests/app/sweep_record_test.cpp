// A sweep folder is exactly what one uninterrupted sweep with its arguments
// writes, or kivra-batch says loudly what it is not: restarts with other
// arguments, damaged and foreign files, planted links and full disks.

#include <gtest/gtest.h>

#include <regex>

#include "study/folder_files.h"
#include "study/run_folder.h"
#include "fault_injection.h"
#include "engine/run_summary.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

// The data lines of a summary, without its header.
std::vector<std::string> data_lines(const std::string& summary) {
  std::vector<std::string> lines;
  std::istringstream in(summary);
  std::string line;
  // The first getline takes the header and drops it. Each later line gets its newline back, so
  // lines can be joined after run_summary_header() to rebuild a whole summary, as the collect test
  // does. An empty summary gives no lines, and a last line without a newline still comes back with
  // one added.
  std::getline(in, line);
  while (std::getline(in, line)) lines.push_back(line + "\n");
  return lines;
}

// What a hand edit that keeps run.done consistent leaves: the record's lines
// about the run as they were, and its files listed anew as they are now.
void record_again(const fs::path& run_dir) {
  std::string record;
  std::istringstream was(read_file(run_dir / "run.done"));
  // Copies run.done's leading lines up to the first line that begins with "file\t"; rfind with
  // position 0 is a prefix test. Everything from that first file line on, including the old file
  // lines and "end", is dropped and rebuilt below.
  for (std::string line; std::getline(was, line) && line.rfind("file\t", 0) != 0;) record += line + "\n";
  std::vector<std::string> names;
  // Every entry of the folder is listed, folders included. Sorting the names makes the new record
  // list the files in one fixed order, whatever order the directory gives.
  for (const auto& e : fs::directory_iterator(run_dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // run.done is the record being written, and run.lock is skipped too, so neither appears among
    // the run's files.
    if (name == "run.done" || name == "run.lock") continue;
    study::FileSum sum;
    study::sum_of_file(run_dir / name, sum);
    // Nine bytes hold the eight hex digits and the terminating null. %08x pads with zeros, so a
    // crc of 0x1a2b is written as 00001a2b.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", sum.crc);
    record += "file\t" + name + "\t" + std::to_string(sum.size) + "\t" + crc + "\n";
  }
  // The rebuilt record matches the files as they are now in size and CRC. A run damaged and then
  // recorded again this way gets past those checks, so only the fault in its content (an extra
  // line, a wrong seed, a bad header) is left to be found.
  write_file(run_dir / "run.done", record + "end\n");
}

class SweepRecord : public SweepTest {
 protected:
  // Two values of pd.DC times two replicates give four runs with seeds from 40, done two at a
  // time. The restarts in these tests must give exactly this list to count as the same plan.
  const Args sweep_ = {"--sweep", "pd.DC=5,6", "--replicates", "2", "--seed", "40", "--jobs", "2"};
};

TEST_F(SweepRecord, ARestartWithAnotherPlanIsRefusedNamingTheFirstDifferenceAndChangesNothing) {
  const std::string out = path("study").string();
  ASSERT_EQ(batch(with(sweep_, {"--out", out})).code, 0);
  // With run 3's run.done gone, the folder is one a restart has work in. A refused restart that
  // touched anything would show up in the tree comparison.
  fs::remove(path("study/run_0003/run.done"));  // as if killed before its end
  const auto before = tree_of(out);
  const std::string settings_before = read_file(settings_);

  // Each case changes one thing against the recorded plan: the arguments, the decimal separator
  // passed to batch, or the settings file. difference is the part of the refusal that quotes what
  // the folder's plan records and then what this call gives.
  struct Case {
    Args args;
    char separator;
    std::string settings;
    std::string difference;
  } cases[] = {
      {{"--sweep", "pd.DC=5,7", "--replicates", "2", "--seed", "40"}, '.', "",
       "\"sweep: pd.DC=5,6\" there and \"sweep: pd.DC=5,7\" here"},
      {{"--sweep", "pd.DC=5,6", "--replicates", "2", "--seed", "41"}, '.', "",
       "\"first seed: 40\" there and \"first seed: 41\" here"},
      {with(sweep_, {"--cycles", "20"}), '.', "", "\"cycles: (from the settings)\" there and \"cycles: 20\" here"},
      {with(sweep_, {"--set", "pd.CC=2"}), '.', "", "nothing there and \"set: pd.CC=2\" here"},
      {with(sweep_, {"--checkpoint-every", "10"}), '.', "", "nothing there and \"checkpoint every: 10\" here"},
      {with(sweep_, {"--chart"}), '.', "", "\"chart: no\" there and \"chart: yes\" here"},
      {with(sweep_, {"--images", "2"}), '.', "", "\"images: none\" there and \"images: 2\" here"},
      {with(sweep_, {"--image-name", "pic"}), '.', "", "\"image name: world\" there and \"image name: pic\" here"},
      {with(sweep_, {"--shard", "0/2"}), '.', "", "\"shards: 1\" there and \"shards: 2\" here"},
      {sweep_, ',', "", "\"decimal separator: .\" there and \"decimal separator: ,\" here"},
      {sweep_, '.', "[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=31\n",
       "\"settings: n_cycles=30\" there and \"settings: n_cycles=31\" here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difference);
    // Settings are written only for the case that needs them, and they are restored right after
    // its batch and before the expectations, so a failed expectation cannot leave the wrong
    // settings for the cases after it.
    if (!c.settings.empty()) write_file(settings_, c.settings);
    const Outcome r = batch(with(c.args, {"--out", out}), c.separator);
    write_file(settings_, settings_before);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("holds a sweep with another plan (sweep_plan.txt): " + c.difference), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
    EXPECT_TRUE(tree_of(out) == before) << "the folder is as it was";
  }

  // The same plan goes on where it stopped and ends as one sweep would.
  const Outcome again = batch(with(sweep_, {"--out", out}));
  EXPECT_EQ(again.code, 0) << again.err;
  // Only run 3 lacked its run.done, so the restart does that one run and skips the other three.
  EXPECT_NE(again.out.find("ran 1\tskipped 3"), std::string::npos) << again.out;
  // A fresh sweep with the same arguments in another folder is the yardstick: the resumed folder
  // must equal it file for file.
  ASSERT_EQ(batch(with(sweep_, {"--out", path("whole").string()})).code, 0);
  EXPECT_TRUE(tree_of(out) == tree_of(path("whole"))) << "the folder is as one uninterrupted sweep leaves it";
}

TEST_F(SweepRecord, ARestartWithoutSeedTakesTheSeedItsFolderRecordsAndSaysSo) {
  const Args clock = {"--sweep", "pd.DC=5,6", "--replicates", "2"};
  const Outcome first = batch(with(clock, {"--out", path("study").string()}));
  ASSERT_EQ(first.code, 0) << first.err;
  std::smatch m;
  // With no --seed, the first seed is not known in advance, so it is read from the "seeds
  // first..last" part of the output and used in the checks below.
  ASSERT_TRUE(std::regex_search(first.out, m, std::regex("seeds ([0-9]+)\\.\\.([0-9]+)"))) << first.out;
  const std::string seed = m[1];
  // 2147483647 is the largest 32-bit signed integer; the last run's seed must not pass it.
  EXPECT_LE(std::stoll(m[2]), 2147483647LL) << "every run's seed fits the summary's r_seed column";

  // One run loses its whole folder and another only its run.done, so the restart must do two runs
  // and skip two.
  fs::remove_all(path("study/run_0002"));
  fs::remove(path("study/run_0003/run.done"));
  const Outcome restart = batch(with(clock, {"--out", path("study").string()}));
  EXPECT_EQ(restart.code, 0) << restart.err;
  EXPECT_NE(restart.err.find("no --seed given: the sweep goes on with the seed its folder records, " + seed),
            std::string::npos)
      << restart.err;
  EXPECT_NE(restart.out.find("ran 2\tskipped 2\tseeds " + seed), std::string::npos) << restart.out;

  // A sweep given that seed explicitly must write the same folder. This shows that the restart
  // used the recorded seed for the runs it redid, not a new one.
  ASSERT_EQ(batch(with(clock, {"--seed", seed, "--out", path("seeded").string()})).code, 0);
  EXPECT_TRUE(tree_of(path("study")) == tree_of(path("seeded"))) << "one seed for all the runs";
}

// A study of 16 short runs, whole once ("reference") and then with twelve
// of its runs damaged each in its own way ("study"): what --collect, a
// restart and a repair make of it.
class DamagedStudy : public SweepRecord {
 protected:
  // run is the index of the damaged run, apply changes that run's folder, and says is a part of
  // what --collect must print about it.
  struct Damage {
    int run;
    std::function<void(const fs::path&)> apply;
    std::string says;  // what --collect says of it
  };

  void SetUp() override {
    SweepRecord::SetUp();
    ASSERT_EQ(batch(with(study_, {"--out", path("reference").string()})).code, 0);
    ASSERT_EQ(batch(with(study_, {"--out", out_.string()})).code, 0);
    // lines_ is read before any damage is applied, because damage 4 appends the study's own line
    // for run 4 from it.
    lines_ = data_lines(read_file(out_ / "kivramr.dat"));
    ASSERT_EQ(lines_.size(), 16u);
    // Runs 0, 6, 14 and 15 are left whole. Run 6 also serves as the source of copied files and as
    // the target of run 12's link.
    for (const Damage& d : damages()) d.apply(run(d.run));
  }

  fs::path run(int i) const { return out_ / study::run_folder_name(i); }

  std::vector<Damage> damages() const {
    const std::string summary = "kivramr.dat";
    const std::vector<std::string> lines = lines_;
    // The lambdas keep copies of summary and lines, but run reaches the fixture through this. The
    // list returned is therefore only usable while the fixture lives, and every call builds the
    // same list.
    const auto run = [this](int i) { return this->run(i); };
    const std::vector<Damage> damages = {
        {1, [=](const fs::path& d) { fs::remove(d / summary); }, "run_0001/kivramr.dat is missing"},
        {2, [=](const fs::path& d) { write_file(d / summary, ""); }, "run_0002/kivramr.dat has 0 bytes"},
        {3, [=](const fs::path& d) { fs::resize_file(d / summary, fs::file_size(d / summary) - 9); },
         "run_0003/kivramr.dat has"},
        {4,
         [=](const fs::path& d) {
           // Run 4's own line is appended a second time, and record_again makes run.done match the
           // longer file. The duplicate line is then the only fault left to find.
           write_file(d / summary, read_file(d / summary) + lines[4]);
           record_again(d);
         },
         "run_0004/kivramr.dat holds 2 lines for one run"},
        {5,
         [=](const fs::path& d) {
           // Run 6's summary replaces run 5's, with the record redone. Only the seed column shows
           // the swap: 106 where run 5, with first seed 100, has seed 100 + 5 = 105.
           fs::copy_file(run(6) / summary, d / summary, fs::copy_options::overwrite_existing);
           record_again(d);
         },
         "run_0005/kivramr.dat is that of seed 106, not of this run's seed 105"},
        {7,
         [=](const fs::path& d) {
           std::string text = read_file(d / summary);
           // The first six characters are overwritten with R_SEED, keeping the size, and the
           // record is redone, so only the header check can catch it.
           text.replace(0, 6, "R_SEED");
           write_file(d / summary, text);
           record_again(d);
         },
         "run_0007/kivramr.dat does not begin with the summary table's header"},
        {8, [=](const fs::path& d) { write_file(d / "run.done", ""); }, "run_0008/run.done is damaged"},
        {9,
         [=](const fs::path& d) {
           fs::remove(d / "run.done");
           // run.done is made a folder rather than a bad file, so the check of the entry's type is
           // the one that fails.
           fs::create_directory(d / "run.done");
         },
         "run_0009/run.done: it is a folder"},
        {10,
         [=](const fs::path& d) {
           std::string text = read_file(d / "kivradet.dat");
           // One byte in the middle of the details table flips between '1' and '2'. The size stays
           // the same and run.done is not redone, so only the CRC-32 shows the change.
           text[text.size() / 2] = text[text.size() / 2] == '1' ? '2' : '1';
           write_file(d / "kivradet.dat", text);
         },
         "run_0010/kivradet.dat is not what its run wrote (its CRC-32 differs)"},
        {11, [=](const fs::path& d) { write_file(d / "notes.txt", "mine"); },
         "run_0011 holds notes.txt, which its run did not write"},
        {12,
         [=](const fs::path& d) {
           fs::remove_all(d);
           // A symbolic link to run 6's folder stands where run 12's folder was; later tests check
           // that run 6 is not changed through it.
           fs::create_directory_symlink(run(6), d);
         },
         "run_0012 is a symbolic link, not a run's folder"},
        {13, [=](const fs::path& d) { fs::copy_file(run(6) / "run.done", d / "run.done", fs::copy_options::overwrite_existing); },
         "run_0013/run.done records another run than the plan gives run 13: \"run: 6\" in run.done, \"run: 13\" in "
         "the plan"},
    };
    return damages;
  }

  // Two DC values times eight replicates give 16 runs, with seeds 100 to 115.
  const Args study_ = {"--sweep", "pd.DC=5,6", "--replicates", "8", "--seed", "100", "--images", "2"};
  const fs::path out_ = path("study");
  std::vector<std::string> lines_;  // the whole study's summary lines
};

TEST_F(DamagedStudy, CollectNamesEveryRunThatFailsAndTheSummaryHoldsExactlyTheVerifiedRuns) {
  const Outcome collected = batch({"--collect", out_.string()});
  EXPECT_EQ(collected.code, 1);
  for (const Damage& d : damages()) EXPECT_NE(collected.err.find(d.says), std::string::npos) << d.says << "\n" << collected.err;
  // These runs were not damaged, so their folder names must not appear anywhere in the errors.
  for (int intact : {0, 6, 14, 15})
    EXPECT_EQ(collected.err.find(study::run_folder_name(intact)), std::string::npos) << collected.err;
  EXPECT_NE(collected.out.find("collected 4 of 16 runs"), std::string::npos) << collected.out;
  // The rebuilt summary holds one header and then the lines of the verified runs only, in run
  // order.
  EXPECT_EQ(read_file(out_ / "kivramr.dat"), run_summary_header() + lines_[0] + lines_[6] + lines_[14] + lines_[15]);

  // runs.tsv that does not list the plan's runs fails the collection too.
  write_file(path("reference") / "runs.tsv", "index\tseed\n");
  // A runs.tsv cut down to a header without the swept pd.DC column makes even the whole reference
  // study fail to collect.
  const Outcome table = batch({"--collect", path("reference").string()});
  EXPECT_EQ(table.code, 1);
  EXPECT_NE(table.err.find("runs.tsv does not list the plan's runs: line 1 is not \"index\tseed\tpd.DC\""),
            std::string::npos)
      << table.err;
}

// A restart does every damaged run again, but touches nothing that no run
// wrote: a link in place of a run's folder stops it before it starts, a file
// or folder that no run writes fails its run, until moved away.
TEST_F(DamagedStudy, ARestartDoesDamagedRunsAgainAndLeavesAloneWhatNoRunWrote) {
  // Run 12's link is found before any run starts. Exit code 2 means the whole restart is refused.
  const Outcome linked = batch(with(study_, {"--out", out_.string()}));
  EXPECT_EQ(linked.code, 2);
  EXPECT_NE(linked.err.find("holds run_0012, a symbolic link where the sweep keeps run 12; move it away"),
            std::string::npos)
      << linked.err;
  // fs::remove on a symbolic link removes the link itself, so run 6's folder stays where it is.
  fs::remove(run(12));
  const Outcome restart = batch(with(study_, {"--out", out_.string()}));
  // With the link gone the restart goes ahead, but it exits 1: run 11's stray file and run 9's
  // run.done folder stop those two runs, while runs like run 10 are done again.
  EXPECT_EQ(restart.code, 1);
  EXPECT_NE(restart.err.find("run_0011 holds notes.txt, which no run writes; it is left as it is: move it out of "
                             "the run's folder and start the sweep again"),
            std::string::npos)
      << restart.err;
  EXPECT_NE(restart.err.find("run_0009 holds run.done, which no run writes"), std::string::npos) << restart.err;
  EXPECT_NE(restart.err.find("run_0010/kivradet.dat is not what its run wrote (its CRC-32 differs); run 10 is done again"),
            std::string::npos)
      << restart.err;
  EXPECT_EQ(read_file(run(11) / "notes.txt"), "mine");
  EXPECT_TRUE(fs::exists(run(6) / "run.done")) << "the folder the link pointed to is untouched";
}

// Once what no run wrote is moved away, one restart makes the folder what one
// uninterrupted sweep leaves.
TEST_F(DamagedStudy, ARestartRepairsEveryDamagedRunOnceTheStrangersAreMovedAway) {
  fs::remove(run(12));
  fs::remove(run(11) / "notes.txt");
  // These removals clear each obstacle the previous test ran into: the link, the stray file and
  // the folder named run.done.
  fs::remove(run(9) / "run.done");
  const Outcome repaired = batch(with(study_, {"--out", out_.string()}));
  EXPECT_EQ(repaired.code, 0) << repaired.err;
  // Run 11 was whole once the stranger had gone; the other eleven are done again.
  EXPECT_NE(repaired.out.find("ran 11\tskipped 5"), std::string::npos) << repaired.out;
  // Eleven runs are done again and five are skipped: the four whole runs and run 11.
  EXPECT_TRUE(tree_of(out_) == tree_of(path("reference"))) << "the folder is as one uninterrupted sweep leaves it";
}

TEST_F(SweepRecord, FilesThatNoSweepWroteAreLeftAloneAndNamedAndOnlyThoseInItsWayStopIt) {
  // Single runs appended their lines to a summary here: no place to start a sweep.
  for (const char* seed : {"1", "2"})
    ASSERT_EQ(batch({"--seed", seed, "--set", "general.save_summary=1", "--out", path("singles").string()}).code, 0);
  const auto singles = tree_of(path("singles"));
  // Two single runs have left their tables and more in singles. A sweep must refuse that folder
  // without writing anything into it.
  const Outcome into_singles = batch(with(sweep_, {"--out", path("singles").string()}));
  EXPECT_EQ(into_singles.code, 2);
  EXPECT_NE(into_singles.err.find("singles holds kivracyc.dat, kivradet.dat, kivramr.dat and 2 more, which no sweep "
                                  "wrote; a sweep starts in an empty folder"),
            std::string::npos)
      << into_singles.err;
  EXPECT_TRUE(tree_of(path("singles")) == singles) << "not even a lock file is made there";

  // A sweep's own folder: the researcher's notes beside the runs are named
  // and left alone, by the restart and by --collect alike.
  const fs::path study = path("study");
  ASSERT_EQ(batch(with(sweep_, {"--out", study.string()})).code, 0);
  const auto whole = tree_of(study);
  // Three entries are planted beside the runs, run_0004 being a file named like a run this
  // four-run sweep does not have. Run 2 loses its run.done, so the restart does one run.
  write_file(study / "notes.txt", "mine");
  fs::create_directory(study / "drafts");
  write_file(study / "run_0004", "a run this sweep does not have");
  fs::remove(study / "run_0002/run.done");
  const Outcome restart = batch(with(sweep_, {"--out", study.string()}));
  EXPECT_EQ(restart.code, 0) << restart.err;
  EXPECT_NE(restart.out.find("ran 1\tskipped 3"), std::string::npos) << restart.out;
  const Outcome collected = batch({"--collect", study.string()});
  EXPECT_EQ(collected.code, 0) << collected.err;
  for (const Outcome& o : {restart, collected})
    EXPECT_NE(o.err.find(study.string() + " also holds drafts, notes.txt, run_0004, which the sweep did not write; "
                                          "they are left as they are"),
              std::string::npos)
        << o.err;
  EXPECT_EQ(read_file(study / "notes.txt"), "mine");
  // Once the planted entries are removed, the folder must be exactly what the first sweep wrote,
  // so neither the restart nor --collect changed anything else.
  for (const char* mine : {"notes.txt", "drafts", "run_0004"}) fs::remove(study / mine);
  EXPECT_TRUE(tree_of(study) == whole);

  // What stands where the sweep writes stops it, saying what to move.
  fs::remove(study / "kivramr.dat");
  fs::create_directory(study / "kivramr.dat");
  const auto before = tree_of(study);
  // A folder where the summary goes: the restart refuses with exit code 2 and changes nothing.
  const Outcome blocked = batch(with(sweep_, {"--out", study.string()}));
  EXPECT_EQ(blocked.code, 2);
  EXPECT_NE(blocked.err.find("holds kivramr.dat, a folder where the sweep keeps its summary; move it away"),
            std::string::npos)
      << blocked.err;
  // --collect verifies all four runs but cannot write the summary, so it exits 1 and prints no
  // "collected" line.
  const Outcome not_collected = batch({"--collect", study.string()});
  EXPECT_EQ(not_collected.code, 1);
  EXPECT_EQ(not_collected.out.find("collected"), std::string::npos) << not_collected.out;
  EXPECT_NE(not_collected.err.find("verified 4 of 4 runs, but their summary could not be written"),
            std::string::npos)
      << not_collected.err;
  EXPECT_TRUE(tree_of(study) == before);
}

TEST_F(SweepRecord, ASweepOfOneRunIsASweepAndItsRestartAddsNothing) {
  const Args one = {"--seed", "1", "--cycles", "20"};
  const struct {
    const char* name;
    Args args;
    std::string runs_header;
  } cases[] = {
      {"one value", {"--sweep", "pd.DC=9"}, "index\tseed\tpd.DC\n"},
      {"two keys of one value", {"--sweep", "pd.DC=9", "--sweep", "ca.v_vr=3"}, "index\tseed\tpd.DC\tca.v_vr\n"},
      {"one shard of one", {"--set", "pd.DC=9", "--shard", "0/1"}, "index\tseed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = path(c.name);
    // with is applied twice: first the shared seed and cycle count, then the case's own arguments,
    // then the output folder.
    const Args args = with(with(one, c.args), {"--out", out.string()});
    const Outcome first = batch(args);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_TRUE(fs::exists(out / "sweep_plan.txt"));
    EXPECT_EQ(read_file(out / "runs.tsv").substr(0, c.runs_header.size()), c.runs_header);
    const std::vector<std::string> lines = data_lines(read_file(out / "kivramr.dat"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 2), "1\t") << "seed 1";
    // The 26th column is DC.
    std::string dc = lines[0];
    // Each pass drops the text up to and including the next tab. After 25 passes the string begins
    // at the 26th column.
    for (int column = 1; column < 26; ++column) dc = dc.substr(dc.find('\t') + 1);
    EXPECT_EQ(dc.substr(0, dc.find('\t')), "9");
    const auto done = tree_of(out);
    const Outcome again = batch(args);
    EXPECT_EQ(again.code, 0) << again.err;
    // The second, identical call finds its one run done: it runs nothing and skips one.
    EXPECT_NE(again.out.find("ran 0\tskipped 1"), std::string::npos) << again.out;
    EXPECT_TRUE(tree_of(out) == done) << "no second summary line";
  }
}

TEST_F(SweepRecord, ARunFolderOfAnotherStudyWithTheSameSeedsIsNotCountedAsThisStudysRun) {
  const Args x = {"--sweep", "pd.DC=4,6", "--seed", "100"};
  ASSERT_EQ(batch(with(x, {"--out", path("reference").string()})).code, 0);
  // Each other study differs from x in one planned respect but starts at the same seed 100, so its
  // run 1 has the same index and seed as x's run 1.
  const struct {
    const char* name;
    Args args;            // the other study
    std::string settings;  // its settings file, when another
    std::string says;
  } others[] = {
      {"other swept values", {"--sweep", "pd.DC=5,7", "--seed", "100"}, "",
       "\"sweep: pd.DC=7\" in run.done, \"sweep: pd.DC=6\" in the plan"},
      {"another set key", with(x, {"--set", "pd.CC=2"}), "", "\"set: pd.CC=2\" in run.done"},
      {"another settings file", x, "[general]\nw_width=10\nw_height=10\nini_n_agents=21\nn_cycles=30\n"
                                   "save_details=1\nsave_onecycle=1\ncycletosave=12\n",
       "\"settings: "},
  };
  const std::string settings_before = read_file(settings_);
  for (const auto& other : others) {
    SCOPED_TRACE(other.name);
    const fs::path study = path(std::string("x-") + other.name), stranger = path(std::string("y-") + other.name);
    ASSERT_EQ(batch(with(x, {"--out", study.string()})).code, 0);
    // The settings file is swapped only while the other study runs, so x's own sweeps and the
    // final restart use the original settings.
    if (!other.settings.empty()) write_file(settings_, other.settings);
    ASSERT_EQ(batch(with(other.args, {"--out", stranger.string()})).code, 0);
    write_file(settings_, settings_before);
    fs::remove_all(study / "run_0001");
    // x's run 1 is replaced by the other study's run 1, whose files agree with their run.done but
    // whose run.done records another plan.
    fs::copy(stranger / "run_0001", study / "run_0001");

    const Outcome collected = batch({"--collect", study.string()});
    EXPECT_EQ(collected.code, 1);
    EXPECT_NE(collected.err.find("run_0001/run.done records another run than the plan gives run 1"),
              std::string::npos)
        << collected.err;
    EXPECT_NE(collected.err.find(other.says), std::string::npos) << collected.err;
    EXPECT_NE(collected.out.find("collected 1 of 2 runs"), std::string::npos) << collected.out;
    // --report still exits 0 but warns about the foreign run. Its outputs are removed so that the
    // tree after the restart can be compared with the reference.
    const Outcome reported = batch_as_given({"--report", study.string()});
    EXPECT_EQ(reported.code, 0) << reported.err;
    EXPECT_NE(reported.err.find("run_0001/run.done records another run"), std::string::npos) << reported.err;
    fs::remove(study / "report.html");
    fs::remove_all(study / "report");

    const Outcome restart = batch(with(x, {"--out", study.string()}));
    EXPECT_EQ(restart.code, 0) << restart.err;
    // The restart does run 1 again as this study's own run, and the folder then equals the
    // reference.
    EXPECT_NE(restart.err.find("run 1 is done again"), std::string::npos) << restart.err;
    EXPECT_TRUE(tree_of(study) == tree_of(path("reference"))) << "the folder is this study's alone";
  }
}

TEST_F(SweepRecord, AFolderMadeByVersionOneGoesOnFromItsRunsCheckpointAndItsDoneRunStaysDone) {
  // The folder made_by_version_1.0 beside this source file holds a sweep and its settings. Both
  // are copied, so the test never changes them.
  const fs::path made = fs::path(__FILE__).parent_path() / "made_by_version_1.0";
  const fs::path study = path("study");
  fs::copy(made / "sweep", study, fs::copy_options::recursive);
  // settings and settings_ both name the copy, which the lines below edit.
  const fs::path settings = settings_ = path("settings.ini");
  fs::copy_file(made / "settings.ini", settings);
  // A key the file's reader does not know: the folder was planned when such
  // keys were passed over, and its runs go on as they began.
  write_file(settings, read_file(settings) + "colour=3\n");
  // A matching settings line is added to sweep_plan.txt, so the plan recorded in the folder and
  // the plan given agree.
  write_file(study / "sweep_plan.txt", read_file(study / "sweep_plan.txt") + "settings: colour=3\n");
  // The done run's tree is kept to show that the restart leaves it as it is.
  const auto done_run = tree_of(study / "run_0000");
  const Args sweep = {"--cycles", "120", "--checkpoint-every", "10", "--sweep", "pd.DC=5,6", "--seed", "40"};

  // Only run 0 is done in the copied folder, so collection finds one of two runs.
  const Outcome collected = batch({"--collect", study.string()});
  EXPECT_NE(collected.out.find("collected 1 of 2 runs"), std::string::npos) << collected.out << collected.err;

  const Outcome restart = batch(with(sweep, {"--out", study.string()}));
  ASSERT_EQ(restart.code, 0) << restart.err;
  EXPECT_NE(restart.out.find("ran 1\tskipped 1"), std::string::npos) << restart.out;
  EXPECT_NE(restart.err.find("run 1 goes on from its checkpoint after cycle"), std::string::npos) << restart.err;
  EXPECT_TRUE(tree_of(study / "run_0000") == done_run) << "the run done by version 1.0 is not done again";

  // The run that went on has the tables of the same run made whole today.
  write_file(settings, read_file(made / "settings.ini"));
  // The settings are back to the file as it was copied, without the unknown key, for a sweep from
  // scratch to compare against.
  ASSERT_EQ(batch(with(sweep, {"--out", path("today").string()})).code, 0);
  for (const char* table : {"kivradet.dat", "kivramr.dat"})
    EXPECT_EQ(read_file(study / "run_0001" / table), read_file(path("today/run_0001") / table)) << table;
  EXPECT_EQ(read_file(study / "kivramr.dat"), read_file(path("today/kivramr.dat")));

  // A new folder with the file of unknown keys is refused.
  write_file(settings, read_file(settings) + "colour=3\n");
  // The unknown key is back in the file. A new folder is refused with exit code 2, and the folder
  // is not even created.
  const Outcome fresh = batch(with(sweep, {"--out", path("fresh").string()}));
  EXPECT_EQ(fresh.code, 2) << fresh.err;
  EXPECT_FALSE(fs::exists(path("fresh")));
}

TEST_F(SweepRecord, PlantedLinksAreNeverFollowedAndTemporaryFilesOfKilledProcessesAreRemoved) {
  const fs::path out = path("study");
  ASSERT_EQ(batch(with(sweep_, {"--out", out.string()})).code, 0);
  const auto whole = tree_of(out);
  write_file(path("precious"), "not to be touched");

  // Names that a killed process may have left, one of them a planted link.
  write_file(out / ".kivra-tmp-runs.tsv-0123456789abcdef", "half of a table");
  // These names follow the .kivra-tmp- pattern that the restart treats as leftovers. The one that
  // is a link to precious must be removed without being followed.
  fs::create_symlink(path("precious"), out / ".kivra-tmp-kivramr.dat-fedcba9876543210");
  // A link where a table of an unfinished run goes.
  fs::remove(out / "run_0002/run.done");
  fs::remove(out / "run_0002/kivradet.dat");
  // Run 2 is left unfinished, with a link to precious where its details table goes. Redoing the
  // run must replace the link, not write through it.
  fs::create_symlink(path("precious"), out / "run_0002/kivradet.dat");
  const Outcome restart = batch(with(sweep_, {"--out", out.string()}));
  EXPECT_EQ(restart.code, 0) << restart.err;
  EXPECT_TRUE(tree_of(out) == whole) << "leftovers removed, links removed and not followed";
  EXPECT_EQ(read_file(path("precious")), "not to be touched");

  // A link in place of a file the sweep writes is not the sweep's.
  fs::remove(out / "runs.tsv");
  // A link where runs.tsv goes is refused with exit code 2, and its target stays unchanged.
  fs::create_symlink(path("precious"), out / "runs.tsv");
  const Outcome refused = batch(with(sweep_, {"--out", out.string()}));
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("holds runs.tsv, a symbolic link where the sweep keeps the table of its runs; move it "
                             "away"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(read_file(path("precious")), "not to be touched");

  // --collect puts its summary in place of a link, leaving the target alone.
  fs::remove(out / "runs.tsv");
  fs::copy_file(path("precious"), out / "runs.tsv");  // restore below
  // runs.tsv is made a regular file again and then given the reference's content. tree_of is
  // indexed by relative path, as whole.at shows.
  write_file(out / "runs.tsv", whole.at("runs.tsv"));
  fs::remove(out / "kivramr.dat");
  // A link to precious takes the summary's place. --collect must replace the link with the summary
  // and leave precious unchanged.
  fs::create_symlink(path("precious"), out / "kivramr.dat");
  EXPECT_EQ(batch({"--collect", out.string()}).code, 0);
  EXPECT_EQ(read_file(path("precious")), "not to be touched");
  EXPECT_TRUE(tree_of(out) == whole);
}

TEST_F(SweepRecord, ARunIsDoneOnlyWhenEveryFileReachedAFullDiskAndARestartRepairsIt) {
  const Args sweep = {"--sweep", "pd.DC=5,6", "--replicates", "4", "--seed", "9", "--jobs", "2", "--chart",
                      "--images", "2"};
  ASSERT_EQ(batch(with(sweep, {"--out", path("reference").string()})).code, 0);
  // bytes is the total size of the regular files of a whole sweep. The small disk first gets half
  // of that, so the sweep must run out of room, and then four times that for the restart.
  std::size_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(path("reference")))
    if (e.is_regular_file()) bytes += fs::file_size(e.path());
  const std::string reference = read_file(path("reference/kivramr.dat"));

  const fs::path disk = path("disk");
  fs::create_directory(disk);
  const ChildOutcome child = in_child([&] { return mount_small_disk(disk, bytes / 2); }, [&] {
    const std::string out = (disk / "study").string();
    const Outcome full = batch(with(sweep, {"--out", out}));
    std::string report = "full:" + std::to_string(full.code) + "|";
    if (full.err.find("No space left on device") == std::string::npos) report += "no reason given: " + full.err;
    // Nothing marked done is damaged: the collection verifies what is marked.
    const Outcome collected = batch({"--collect", out});
    // "is not complete" must appear, so some runs were left unmarked. "CRC-32" or "bytes;" would
    // mean that a run marked done failed verification.
    if (collected.err.find("is not complete") == std::string::npos) report += "every run was marked done|";
    if (collected.err.find("CRC-32") != std::string::npos || collected.err.find("bytes;") != std::string::npos)
      report += "a run marked done is damaged: " + collected.err;
    if (std::string why = resize_small_disk(disk, bytes * 4); !why.empty()) return why;
    const Outcome room = batch(with(sweep, {"--out", out}));
    report += "room:" + std::to_string(room.code) + "|" + room.err;
    return report + "|" + read_file(disk / "study/kivramr.dat");
  });
  if (!child.ran) GTEST_SKIP() << "no small disk can be mounted here: " << child.text;
  // The expected report: exit 1 on the full disk, a restart with exit 0 and nothing on its error
  // output, and a summary equal to the reference's.
  EXPECT_EQ(child.text, "full:1|room:0||" + reference);
}

TEST_F(SweepRecord, CheckingPlanningAndVerifyingShowProgressOnATerminal) {
  // The third argument makes the error output a terminal. Progress is expected there for checking
  // the combinations, doing the runs and verifying them.
  const Outcome sweep = batch(with(sweep_, {"--out", path("study").string()}), '.', /*terminal=*/true);
  ASSERT_EQ(sweep.code, 0) << sweep.err;
  EXPECT_NE(sweep.err.find("2/2 combinations checked"), std::string::npos) << sweep.err;
  EXPECT_NE(sweep.err.find("4/4 runs"), std::string::npos) << sweep.err;
  EXPECT_NE(sweep.err.find("4/4 runs verified"), std::string::npos) << sweep.err;
  const Outcome quiet = batch(with(sweep_, {"--out", path("study").string()}));
  // The second sweep finds every run done and has no terminal, so it writes nothing to its error
  // output.
  EXPECT_EQ(quiet.err, "") << "no terminal, no progress";
}

}  // namespace
}  // namespace kivra::testing
