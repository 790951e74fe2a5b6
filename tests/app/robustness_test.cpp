// A study runs for weeks: whatever command line, file or fault the programs
// meet, they say what is wrong, keep what they wrote, and go on working.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/batch/batch_main.h"
#include "engine/cycle_driver.h"
#include "engine/simulation.h"
#include "fault_injection.h"
#include "small_run.h"
#include "temp_folder.h"

namespace kivra {
namespace {

namespace fs = std::filesystem;

using testing::TempFolder;

using testing::read_file;
using testing::write_file;

// Counts newline characters only, so a last line without one is not counted; the details of the
// 30-cycle runs below count 31.
long lines_in(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// --- The command line of kivra-batch ---------------------------------------

TEST(HostileCommandLines, AreRefusedWithAReasonAndExitTwoWritingNothing) {
  // Everything lives in one temporary folder: the settings file's bytes are kept to check that no
  // case rewrote it, and a directory, a binary file and a named pipe stand for settings paths that
  // cannot be read as text.
  TempFolder f{"kivra-robust"};
  const fs::path settings = f / "kivraopt.ini";
  write_file(settings, testing::small_run_settings(5, "save_details=1\nsave_summary=1\n"));
  const std::string settings_before = read_file(settings);
  fs::create_directory(f / "a folder");
  // The literal is split after "\x7f" because a hex escape would otherwise also take the hex digit
  // 'E'; sizeof minus one keeps the embedded NULs, which a plain char* constructor would stop at.
  const char binary[] = "\x7f" "ELF\0\0\0[general]\nw_width=10\n";
  write_file(f / "binary.ini", std::string(binary, sizeof binary - 1));
  // A reader that opened this pipe would wait for a writer; the case below expects it refused as
  // not a regular file instead.
  ASSERT_EQ(::mkfifo((f / "pipe.ini").c_str(), 0600), 0);
  const std::string out = (f / "out").string();
  const std::string s = settings.string();

  // Each case is the arguments given to batch_main and a piece of text its error stream must
  // contain.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      // Options and numbers the parser cannot take.
      {{"--settings", s, "--no-such-option"}, "--no-such-option"},
      {{"--settings", s, "--seed", "18446744073709551616"}, "--seed"},
      {{"--settings", s, "--seed", ""}, "--seed"},
      {{"--settings", s, "--cycles", "-5"}, "--cycles"},
      {{"--settings", s, "--jobs", "-1"}, "--jobs"},
      // Keys and values that the settings file would quietly default or wrap.
      {{"--settings", s, "--set", "general.colour=3"}, "'general.colour' is not a key of the settings file"},
      {{"--settings", s, "--set", "pd.DC=abc"}, "--set pd.DC=abc: 'abc' is not a valid integer value"},
      {{"--settings", s, "--set", "general.w_width=260"}, "general.w_width holds -128 to 127, not 260"},
      {{"--settings", s, "--set", "general.n_cycles=99999999999"}, "'99999999999' is not a valid integer value"},
      {{"--settings", s, "--sweep", "pd.DC=5,,6"}, "--sweep pd.DC=5,,6: '' is not a valid integer value"},
      // Values that fit their keys but cannot make a run.
      {{"--settings", s, "--set", "general.n_cycles=-5"}, "The number of cycles can't be negative (it is -5)."},
      {{"--settings", s, "--set", "general.age_std=-5"}, "The deviation of the death age can't be negative (it is -5)."},
      {{"--settings", s, "--set", "general.repro_std=-1"}, "deviation of the reproduction age can't be negative"},
      {{"--settings", s, "--set", "general.w_width=100", "--set", "general.w_height=0"},
       "The minimum world's height is 4!"},
      {{"--settings", s, "--set", "ca.v_vr=9"}, "(ca.v_vr is 9, which the options dialog's list does not offer)"},
      {{"--settings", s, "--set", "pd.grat=127"}, "(pd.grat is 127, which the options dialog's list does not offer)"},
      {{"--settings", s, "--replicates", "1000000", "--sweep", "pd.DC=5,6", "--seed", "1"},
       "more than 1000000 runs"},
      // Values that a sweep would record without ever using them.
      {{"--settings", s, "--sweep", "general.n_cycles=10,20", "--cycles", "5"},
       "--sweep general.n_cycles and --cycles both set the number of cycles; give one"},
      {{"--settings", s, "--set", "general.N_CYCLES=10", "--cycles", "5"}, "both set the number of cycles"},
      {{"--settings", s, "--sweep", "pd.DC=5,6", "--sweep", "PD.dc=7"}, "--sweep PD.dc is given twice"},
      {{"--settings", s, "--set", "pd.DC=6", "--sweep", "pd.DC=5,7"}, "--set pd.DC is also swept"},
      {{"--settings", s, "--set", "pd.DC=6", "--set", "PD.dc=7"}, "--set PD.dc is given twice"},
      // Values that make the same model twice, or a model that a switch's 1 makes.
      {{"--settings", s, "--sweep", "pd.DC=12,12"}, "--sweep pd.DC=12,12: 12 and 12 are the same value"},
      {{"--settings", s, "--sweep", "pd.DC=12,6,012"}, "--sweep pd.DC=12,6,012: 12 and 012 are the same value"},
      {{"--settings", s, "--sweep", "ca.metanorms=0,1,2"}, "ca.metanorms is a switch, 0 or 1, not 2"},
      {{"--settings", s, "--set", "general.flat=-1"}, "general.flat is a switch, 0 or 1, not -1"},
      // A cycle to save that a run of no cycles never reaches.
      {{"--settings", s, "--cycles", "0", "--set", "general.save_onecycle=1", "--set", "general.cycletosave=5"},
       "general.cycletosave is 5, and a run of 0 cycles (--cycles 0) has no cycle to save"},
      {{"--settings", s, "--sweep", "general.mutation=0.02,0.0\t5"}, "a value cannot hold tabs or line ends"},
      // Numbers are decimal, and seeds fit the summary's signed 32-bit r_seed column.
      {{"--settings", s, "--seed", "0x10"}, "--seed: '0x10' is not a decimal number"},
      {{"--settings", s, "--seed", "2147483648"}, "--seed: 2147483648 is not in 0 to 2147483647"},
      {{"--settings", s, "--seed", "2147483647", "--replicates", "2"},
       "gives the last of the 2 runs the seed 2147483648, more than 2147483647"},
      {{"--settings", s, "--images", "2", "--image-name", std::string(250, 'w')}, "--image-name must give file names"},
      {{"--settings", s, "--images", "2", "--image-name", "a\nb"}, "--image-name must give file names"},
      // A report of a folder that exists asks for no runs; a shard reports on part of a sweep.
      {{"--report", (f / "a folder").string(), "--sweep", "pd.DC=5,6"},
       "writes the report of a folder that exists, and --sweep asks for more"},
      {{"--settings", s, "--report", "--shard", "0/2", "--seed", "1"}, "--report with --shard"},
      // Empty texts, which would otherwise mean "the default".
      {{"--settings", ""}, "--settings: needs a name"},
      {{"--settings", s, "--out", ""}, "--out: needs a name"},
      {{"--collect", ""}, "--collect: needs a name"},
      {{"--settings", s, "--shard", "", "--seed", "1"}, "--shard: needs a name"},
      {{"--settings", s, "--set", ""}, "expected SECTION.KEY=VALUE, got ''"},
      // Settings files that are no settings files.
      {{"--settings", (f / "a folder").string()}, "cannot be read: Is a directory."},
      {{"--settings", "/dev/zero"}, "/dev/zero cannot be read: not a regular file."},
      {{"--settings", (f / "pipe.ini").string()}, "cannot be read: not a regular file."},
      {{"--settings", (f / "binary.ini").string()}, "cannot be read: not a text file."},
      {{"--settings", (f / "absent.ini").string()}, "cannot be read: there is no such file."},
  };
  // Every case runs against the same settings file and output path, so one case writing anything
  // would be caught by a later check.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // --out is added unless the case sets it itself, so the cases that give an empty --out keep
    // it.
    if (std::find(args.begin(), args.end(), "--out") == args.end()) args.insert(args.end(), {"--out", out});
    std::ostringstream o, e;
    batch::BatchEnvironment env;
    // The default settings point at a file that is never created, so cases without --settings
    // cannot read a real one.
    env.default_settings = f / "desktop.ini";
    const int code = batch::batch_main(args, o, e, env);
    std::string line;
    // Only builds the quoted argument list shown when an expectation fails.
    for (const std::string& a : c.args) line += "'" + a + "' ";
    // A refused command exits with 2, names its reason on the error stream and leaves no output
    // folder behind.
    EXPECT_EQ(code, 2) << line << e.str();
    EXPECT_NE(e.str().find(c.says), std::string::npos) << line << "\n" << e.str();
    EXPECT_FALSE(fs::exists(out)) << line;
  }
  // Checked once after all cases: none of them rewrote the settings file.
  EXPECT_EQ(read_file(settings), settings_before);
}

// Asking for 4096 jobs for three runs is not refused: the run exits 0, warns on the error stream,
// and the output still reports all three runs as run.
TEST(HostileCommandLines, MoreJobsThanCoresRunOnePerCoreInsteadOfExhaustingTheMemory) {
  TempFolder f{"kivra-robust"};
  write_file(f / "kivraopt.ini", testing::small_run_settings(5));
  std::ostringstream o, e;
  batch::BatchEnvironment env;
  const int code = batch::batch_main({"--settings", (f / "kivraopt.ini").string(), "--replicates", "3", "--jobs",
                                      "4096", "--seed", "1", "--out", (f / "out").string()},
                                     o, e, env);
  EXPECT_EQ(code, 0) << e.str();
  EXPECT_NE(e.str().find("--jobs 4096 is more than the"), std::string::npos) << e.str();
  EXPECT_NE(o.str().find("runs 3\tran 3"), std::string::npos) << o.str();
}

// --- Output faults during a run --------------------------------------------

constexpr const char* kDetails = "kivradet.dat";
// The names under which the simulation writes its three tables into its output folder.
constexpr const char* kSummary = "kivramr.dat";
constexpr const char* kOneCycle = "kivracyc.dat";

// A small world writing every table; a seeded run replays.
class RunFaults : public ::testing::Test {
 protected:
  // A 10 by 10 world of 20 agents for 30 cycles, display and sound off, all three tables on and
  // the one-cycle table taken at cycle 12.
  void SetUp() override {
    TSimParams& p = sim_.params;
    p.w_width = p.w_height = 10;
    p.ini_n_agents = 20;
    sim_.run.malthus_limit = 50;
    p.n_cycles = 30;
    p.show_world = p.show_history = p.show_news = p.play_sound = false;
    p.save_details = p.save_summary = p.save_onecycle = true;
    p.cycletosave = 12;
    // With choose_seed set, the seed given to run() is used, so the same seed repeats the same
    // run.
    p.choose_seed = true;
    sim_.output.dir = folder_.path().string();
  }

  // Sets the seed and runs the whole simulation; the outcome's end and message are what the tests
  // check.
  RunOutcome run(int32_t seed) {
    sim_.params.seed = seed;
    return run_simulation(sim_);
  }

  // The simulation is idle again, as after any run, and still counts its agents.
  void expect_idle() {
    // A failed run must leave the simulation as a finished one does: not running, its agent count
    // equal to the live agents, and the details file closed.
    EXPECT_FALSE(sim_.running);
    int live = 0;
    for_each_live_agent(sim_, [&](int) { ++live; });
    EXPECT_EQ(sim_.run.n_agents, live);
    EXPECT_EQ(sim_.detailed_file, nullptr);
  }

  // The folder is declared first so it exists before SetUp points the output at it; sim_ must
  // follow owner_, as it binds to the object owner_ holds.
  TempFolder folder_{"kivra-robust"};
  std::unique_ptr<Simulation> owner_ = make_simulation();
  Simulation& sim_ = *owner_;
};

TEST_F(RunFaults, ATableThatCannotBeWrittenEndsTheRunNamingItAndTheNextRunWritesItWhole) {
  // Each table meets two faults: a link to /dev/full, where writes fail with ENOSPC, and a
  // directory in its place, where opening it fails with EISDIR.
  struct Case {
    const char* table;
    const char* fault;
    int error;
  } cases[] = {
      {kDetails, "full disk", ENOSPC}, {kDetails, "folder", EISDIR},   {kOneCycle, "full disk", ENOSPC},
      {kOneCycle, "folder", EISDIR},   {kSummary, "full disk", ENOSPC}, {kSummary, "folder", EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " on a " + c.fault);
    const fs::path table = folder_ / c.table;
    if (std::string(c.fault) == "folder")
      fs::create_directory(table);
    else
      fs::create_symlink("/dev/full", table);

    // The message is the table's path, a colon and the system's text for the error.
    const RunOutcome failed = run(5);
    EXPECT_EQ(failed.end, RunEnd::io_error);
    EXPECT_EQ(failed.message, table.string() + ": " + std::strerror(c.error));
    expect_idle();
    // Only the summary's fault checks the details here, since in that case the details were
    // already complete when the summary failed.
    if (std::string(c.table) == kSummary) {  // closed before the summary failed: whole
      EXPECT_EQ(lines_in(read_file(folder_ / kDetails)), 31);
    }

    // The fault is mended; the same simulation runs again and writes every table.
    fs::remove(table);
    ASSERT_EQ(run(5).end, RunEnd::completed);
    EXPECT_EQ(lines_in(read_file(folder_ / kDetails)), 31);
    EXPECT_GE(lines_in(read_file(folder_ / kOneCycle)), 3);
    const std::string summary = read_file(folder_ / kSummary);
    EXPECT_EQ(lines_in(summary), 2) << "a header and this run's line, none for the failed run";
    // The tables are removed so that the next case starts from an empty folder and its summary
    // again counts two lines.
    fs::remove_all(folder_ / kDetails);
    fs::remove_all(folder_ / kOneCycle);
    fs::remove_all(folder_ / kSummary);
  }
}

TEST_F(RunFaults, ADiskThatFillsPartWayKeepsEverythingWrittenBeforeAndTheNextRunGoesOn) {
  sim_.params.n_cycles = 1500;  // one batch of rows at cycle 1000, the rest at the end
  sim_.params.save_onecycle = false;
  // What the run writes with room enough.
  TempFolder reference{"kivra-robust"};
  sim_.output.dir = reference.path().string();
  ASSERT_EQ(run(2).end, RunEnd::completed);
  const std::string whole = read_file(reference / kDetails);
  ASSERT_EQ(lines_in(whole), 1501);
  // Ends as the byte offset just past the 1001st newline, the end of the rows written at cycle
  // 1000.
  std::size_t first_batch = 0;
  for (int line = 0; line < 1001; ++line) first_batch = whole.find('\n', first_batch) + 1;

  // Earlier runs of the study in the folder.
  sim_.output.dir = folder_.path().string();
  // Seed 1 leaves an earlier run's summary in the folder, which the failed run must not disturb.
  ASSERT_EQ(run(1).end, RunEnd::completed);
  const std::string summary_before = read_file(folder_ / kSummary);

  // The file-size limit is set in a child process so it cannot affect the test itself; it leaves
  // room for the first batch plus 1000 bytes, so the write at the end fails partway with EFBIG.
  const testing::ChildOutcome child =
      testing::in_child([&] { return testing::limit_file_size(first_batch + 1000); }, [&] {
        const RunOutcome failed = run(2);
        // The limit is lifted before the copy and the next run, or they would hit it too; the copy
        // keeps the failed details before seed 3 rewrites the file.
        testing::lift_file_size_limit();
        fs::copy_file(folder_ / kDetails, folder_ / "failed.dat");
        const RunOutcome next = run(3);
        // The child reports both outcomes as one text joined by '|', which the parent compares.
        return failed.message + "|" + (next.end == RunEnd::completed ? "completed" : next.message);
      });
  ASSERT_TRUE(child.ran) << child.text;
  EXPECT_EQ(child.text, (folder_ / kDetails).string() + ": " + std::strerror(EFBIG) + "|completed");

  // What the failed run left must reach past the first batch, stay shorter than the full text, and
  // be an unchanged prefix of it.
  const std::string kept = read_file(folder_ / "failed.dat");
  EXPECT_GE(kept.size(), first_batch) << "the first thousand rows stay";
  EXPECT_LT(kept.size(), whole.size());
  EXPECT_EQ(whole.compare(0, kept.size(), kept), 0) << "what stays is what the run wrote, unchanged";

  // The failed run added no line; the run after it added its own.
  const std::string summary = read_file(folder_ / kSummary);
  // The summary keeps its earlier lines unchanged and gains only the line of the run with seed 3.
  EXPECT_EQ(summary.compare(0, summary_before.size(), summary_before), 0);
  EXPECT_EQ(lines_in(summary), lines_in(summary_before) + 1);
}

TEST_F(RunFaults, AReadOnlyOutputFolderEndsTheRunNamingTheFileAndTheReason) {
  // A completed run first writes a summary that must come through the failed run unchanged.
  ASSERT_EQ(run(1).end, RunEnd::completed);
  const std::string summary_before = read_file(folder_ / kSummary);
  TempFolder elsewhere{"kivra-robust"};
  const testing::ChildOutcome child =
      testing::in_child([&] { return testing::make_read_only(folder_.path()); }, [&] {
        const RunOutcome failed = run(2);
        sim_.output.dir = elsewhere.path().string();  // the user picks a folder that can be written
        const RunOutcome next = run(2);
        return failed.message + "|" + (next.end == RunEnd::completed ? "completed" : next.message);
      });
  // If the child could not make the folder read-only, the test is skipped rather than failed.
  if (!child.ran) GTEST_SKIP() << "a read-only folder cannot be made here: " << child.text;
  // The details file is the first one the failed run names; the next run, in the writable folder,
  // completes.
  EXPECT_EQ(child.text, (folder_ / kDetails).string() + ": " + std::strerror(EROFS) + "|completed");
  EXPECT_EQ(read_file(folder_ / kSummary), summary_before);
  // The new folder's summary holds a header and only the line of the run written there.
  EXPECT_EQ(lines_in(read_file(elsewhere / kSummary)), 2);
}

}  // namespace
}  // namespace kivra
