/*
 * Checks the run summary table from end to end. append_run_summary writes one tab-separated line
 * of 51 fields under a header taken from the recorded runs, and the tests read the file back and
 * compare fields by position or by column name. The RunSummary fixture fills every setting and
 * statistic that a column prints, so one expected line pins each field's text and place. Other
 * tests cover empty columns for parts of the model a run did not use, the decimal separator,
 * input/output faults reported as TableError, and runs in a folder of their own, which write the
 * whole file at once. RunEnding drives short whole runs through run_simulation to check when the
 * line is written and how a failed table write ends the run.
 */
#include "engine/run_summary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/cycle_driver.h"
#include "engine/table_error.h"
#include "table_lines.h"
#include "temp_folder.h"

namespace kivra {
namespace {

using testing::split_fields;
using testing::split_lines;
using testing::TempFolder;

// The header is the one the recorded runs' copy of the table gives, so a change to the column
// names or to their order fails here.
std::string header_line() { return testing::recorded_header(kRunSummaryName, "\n"); }

// The column names, as the recorded runs' header line gives them.
const std::vector<std::string>& column_names() {
  // Split once and kept for the whole test program; entry k of this list names field k of every
  // data line.
  static const std::vector<std::string> names = split_fields(header_line(), '\t');
  return names;
}

// Each test gets a fresh temporary folder and simulation. SetUp gives each setting and statistic
// the summary prints a known value, so the single expected line in the first test checks every
// column's text and position.
class RunSummary : public ::testing::Test {
 protected:
  void SetUp() override {
    Simulation& s = sim_;
    s.output.dir = folder_.dir();
    TSimParams& p = s.params;
    p.save_summary = true;
    s.run.seed = -12345;
    p.ini_n_agents = 100;
    p.w_width = 22;
    p.w_height = 21;
    p.n_cycles = 1200;
    p.flat = true;
    p.pd_only = p.ca_only = false;
    p.bold = 65;  // 6.5 rounds to 6
    p.veng = 75;  // 7.5 rounds to 8
    // grat 50 prints as 5 and remb 4 as 0: these trait columns show a tenth of the setting,
    // rounded, as the bold and veng comments show.
    p.grat = 50;
    p.remb = 4;
    p.die_after_repro = false;
    p.age = 60;
    p.age_std = 10;
    p.repro_age = 25;
    p.repro_std = 5;
    p.recognize_rel = true;
    p.sexual = false;
    sim_.run.mutation_rate = 0.05f;
    p.malthus_max = 50;
    p.malthus_rate = 20;
    p.trust_game = true;
    p.move_rand = false;
    p.t_best = true;
    p.DC = 5;
    p.CC = 3;
    p.DD = 0;
    p.CD = -3;
    p.cost_coop = 4;
    p.socty_gain = 6;
    p.norms = true;
    p.metanorms = false;
    p.v_vr = 2;
    p.enf_c = 3;
    p.punishment = 9;
    p.wealth_to_rel = 30;
    p.wealth_to_socty = 20;
    // The cycle reached fills the n_cycles column, not params.n_cycles; here both are 1200.
    s.cycle = 1200;
    TCycleStats& c = s.cycle_stats;
    c.av_wealt = 1.5f;
    c.st_wealt = 0.25f;
    c.b_str = 2.0f;
    // 3.0625 is exact in binary, so the three-decimal field meets a true tie and the expected line
    // holds 3.062.
    c.v_str = 3.0625f;
    c.g_str = 4.0f;
    c.r_str = 5.0f;
    c.b_rel = 6.0f;
    c.v_rel = 7.0f;
    c.g_rel = 8.0f;
    c.r_rel = -0.3f;
    // The three sums print divided by 20: 5 gives 0.250, 3 gives 0.150 and 7.5 gives 0.375, the
    // last three fields of the expected line.
    s.sum_cc = 5.0f;
    s.sum_dd = 3.0f;
    s.sum_c_ca = 7.5f;
  }

  // Splits the whole summary file on newline characters; the header is element 0.
  std::vector<std::string> lines() const { return split_lines(folder_.read(kRunSummaryName), "\n"); }

  // The run's line as column name -> text.
  std::map<std::string, std::string> last_line_by_name() const {
    // The last line belongs to the latest run, since each call appends one line.
    const std::vector<std::string> fields = split_fields(lines().back(), '\t');
    EXPECT_EQ(fields.size(), 51u);
    std::map<std::string, std::string> named;
    // Bounding k by both sizes keeps a short line from reading past the names; the size check
    // above already reports the mismatch.
    for (size_t k = 0; k < fields.size() && k < column_names().size(); ++k) named[column_names()[k]] = fields[k];
    return named;
  }

  TempFolder folder_;
  // owner_ is declared before sim_, so it is built first and sim_ can bind to the object it holds.
  std::unique_ptr<Simulation> owner_ = make_simulation();
  Simulation& sim_ = *owner_;
};

TEST_F(RunSummary, TheFirstRunCreatesTheFileWithTheHeaderAndLaterRunsAppendOneLineEach) {
  // The file does not exist yet, so this call writes the header line before the data line.
  append_run_summary(sim_);
  const std::string expected_line =
      "-12345\t100\t22\t21\t1200\t1\t1\t1\t6\t8\t5\t0\t0\t60\t10\t25\t5\t1\t0\t0.050\t50\t20\t1\t0\t1\t5\t3\t0\t-3\t"
      "4\t6\t1\t0\t2\t3\t9\t30\t20\t1.500\t0.250\t2.000\t3.062\t4.000\t5.000\t6.000\t7.000\t8.000\t-0.300\t"
      "0.250\t0.150\t0.375";
  // Compared as whole bytes: header, newline, data line, newline, and nothing else.
  EXPECT_EQ(folder_.read(kRunSummaryName), header_line() + "\n" + expected_line + "\n");

  // Only the cycle changes, so the second data line differs from the first only in the n_cycles
  // field, index 4.
  sim_.cycle = 1199;
  append_run_summary(sim_);
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], header_line());
  EXPECT_EQ(all[1], expected_line);
  EXPECT_EQ(split_fields(all[2], '\t')[4], "1199");
}

TEST_F(RunSummary, AnExistingEmptyFileGetsNoHeader) {
  // A file that exists counts as started even with no bytes in it: only the data line is added,
  // with no header.
  folder_.write(kRunSummaryName, "");
  append_run_summary(sim_);
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(split_fields(all[0], '\t')[0], "-12345");
}

// A stop request, or save_summary turned off, skips the write entirely; not even an empty file
// appears.
TEST_F(RunSummary, AStoppedRunOrARunWithoutTheOptionAppendsNothing) {
  sim_.stop_requested = true;
  append_run_summary(sim_);
  sim_.stop_requested = false;
  sim_.params.save_summary = false;
  append_run_summary(sim_);
  EXPECT_FALSE(folder_.exists(kRunSummaryName));
}

TEST_F(RunSummary, APopulationThatDiedOutWritesItsLastCycleAndMeansOverTwenty) {
  // With n_cycles 1000 the sums cover the last 20 cycles, 981 to 1000, so a run that ends at cycle
  // 140 leaves them at zero.
  sim_.params.n_cycles = 1000;
  sim_.cycle = 140;  // no cycle reached 981, so nothing was added up
  sim_.sum_cc = sim_.sum_dd = sim_.sum_c_ca = 0.0f;
  append_run_summary(sim_);
  std::map<std::string, std::string> line = last_line_by_name();
  EXPECT_EQ(line["n_cycles"], "140");
  EXPECT_EQ(line["CC_in_PD"], "0.000");
  EXPECT_EQ(line["DD_in_PD"], "0.000");
  EXPECT_EQ(line["C_in_CA"], "0.000");

  // A run of 10 cycles added all ten, and still divides by 20.
  sim_.params.n_cycles = sim_.cycle = 10;
  sim_.sum_cc = 0.0f;
  // Adds 0.5 ten times through double and back to float, as a running sum would, reaching exactly
  // 5; 5 / 20 = 0.250 shows that the divisor stays 20 even for a run shorter than twenty cycles.
  for (int k = 0; k < 10; ++k) sim_.sum_cc = float(double(sim_.sum_cc) + 0.5f);
  append_run_summary(sim_);
  line = last_line_by_name();
  EXPECT_EQ(line["n_cycles"], "10");
  EXPECT_EQ(line["CC_in_PD"], "0.250");
}

TEST_F(RunSummary, LeavesEmptyTheColumnsOfWhatTheRunDidNotUse) {
  // Each case names a mode, a change to the parameters, the columns that must be empty, and some
  // columns whose text must match.
  struct Case {
    const char* mode;
    void (*set)(TSimParams&);
    std::set<std::string> empty;
    std::map<std::string, std::string> shown;
  } cases[] = {
      {"everything used", [](TSimParams&) {}, {}, {{"pd_game", "1"}, {"ca_game", "1"}}},
      {"agents die after reproducing", [](TSimParams& p) { p.die_after_repro = true; }, {"age", "age_std"},
       {{"die_af_r", "1"}}},
      {"random moves", [](TSimParams& p) { p.move_rand = true; }, {"best_ngb"}, {{"move_rd", "1"}}},
      {"only the Collective Action game, no norms",
       [](TSimParams& p) {
         p.ca_only = true;
         p.norms = false;
       },
       {"trust", "move_rd", "best_ngb", "DC", "CC", "DD", "CD", "grat", "remb", "veng", "av_vg_s", "av_gt_s", "av_rb_s",
        "CC_in_PD", "DD_in_PD", "vsion_ca", "cost_pun", "cost_bp", "av_vg_r", "av_gt_r", "av_rb_r"},
       {{"pd_game", "0"}, {"ca_game", "1"}, {"norms", "0"}}},
      {"only the Collective Action game, norms",
       [](TSimParams& p) { p.ca_only = true; },
       {"trust", "move_rd", "best_ngb", "DC", "CC", "DD", "CD", "grat", "remb", "av_gt_s", "av_rb_s", "CC_in_PD",
        "DD_in_PD", "av_gt_r", "av_rb_r"},
       {{"veng", "8"}, {"av_vg_s", "3.062"}, {"av_vg_r", "7.000"}}},
      {"only the Prisoner's Dilemma",
       [](TSimParams& p) { p.pd_only = true; },
       {"cost_c", "soc_gain", "norms", "metanorm", "vsion_ca", "cost_pun", "cost_bp", "C_in_CA"},
       {{"pd_game", "1"}, {"ca_game", "0"}}},
      {"relatives not recognised", [](TSimParams& p) { p.recognize_rel = false; },
       {"inh_rel", "inh_soc", "av_bld_r", "av_vg_r", "av_gt_r", "av_rb_r"}, {{"rec_rel", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A fresh folder for each case, so each file holds the header and exactly this case's line.
    TempFolder folder;
    sim_.output.dir = folder.dir();
    // The parameters are restored after each call, so one case's change does not carry into the
    // next.
    const TSimParams saved = sim_.params;
    c.set(sim_.params);
    append_run_summary(sim_);
    sim_.params = saved;

    const std::vector<std::string> fields = split_fields(split_lines(folder.read(kRunSummaryName), "\n").back(), '\t');
    ASSERT_EQ(fields.size(), 51u);
    std::set<std::string> empty;
    for (size_t k = 0; k < 51; ++k)
      if (fields[k].empty()) empty.insert(column_names()[k]);
    // Compared as sets: every empty column must be listed, and every listed column must be empty.
    EXPECT_EQ(empty, c.empty);
    for (const auto& [name, text] : c.shown) {
      // Finds the field's index by its name among the header's columns.
      const auto at = std::find(column_names().begin(), column_names().end(), name) - column_names().begin();
      EXPECT_EQ(fields[at], text) << name;
    }
  }
}

TEST_F(RunSummary, WritesDecimalsWithTheLocalesSeparator) {
  // Only decimal fields switch to the comma. Integer fields such as bold, 70 giving 7, and the
  // negative seed keep their plain form.
  sim_.output.decimal_separator = ',';
  sim_.params.bold = 70;
  append_run_summary(sim_);
  std::map<std::string, std::string> line = last_line_by_name();
  EXPECT_EQ(line["mutation"], "0,050");
  EXPECT_EQ(line["av_wealt"], "1,500");
  EXPECT_EQ(line["bold"], "7");
  EXPECT_EQ(line["r_seed"], "-12345");
}

TEST_F(RunSummary, AnInputOutputFaultNamesTheFileAndTheReason) {
  // Each fault prepares the folder or the simulation so that append_run_summary fails with a known
  // errno.
  struct Fault {
    const char* what;
    void (*prepare)(const TempFolder&, Simulation&);
    int reason;
  } faults[] = {
      {"disk full", [](const TempFolder& f, Simulation&) { testing::point_to_full_disk(f / kRunSummaryName); }, ENOSPC},
      {"a folder in its place", [](const TempFolder& f, Simulation&) { testing::put_folder_in_place(f / kRunSummaryName); }, EISDIR},
      {"no such folder", [](const TempFolder& f, Simulation& s) { s.output.dir = (f / "missing").string(); }, ENOENT},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    TempFolder folder;
    sim_.output.dir = folder.dir();
    // The third fault moves the output into a folder that does not exist, so the expected path is
    // built from sim_.output.dir after prepare has run.
    fault.prepare(folder, sim_);
    try {
      append_run_summary(sim_);
      ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
      // The error carries the full path, built as folder, slash and file name, and the reason as
      // the system's text for the errno.
      EXPECT_EQ(e.path(), sim_.output.dir + "/" + kRunSummaryName);
      EXPECT_EQ(e.reason(), std::strerror(fault.reason));
    }
  }
}

TEST_F(RunSummary, AHeaderWrittenBeforeAFaultStays) {
  {
    // The limit lets the header and its newline through but not the data line, so the write fails
    // only after the header is out; the block ends the limit before the file is read back.
    testing::FileSizeLimit disk_fills(header_line().size() + 1);
    EXPECT_THROW(append_run_summary(sim_), TableError);
  }
  // The header is not removed after the failure, and a later run that finds the file appends only
  // its own line.
  EXPECT_EQ(folder_.read(kRunSummaryName), header_line() + "\n");
}

// A run alone in its folder writes the same bytes as the first run appending
// to a shared file would, at once, and returns them; it never writes into or
// through a file already in the summary's place, and a fault leaves no file.
TEST_F(RunSummary, ARunInAFolderOfItsOwnWritesTheWholeFileAtOnceAndSaysWhatItWrote) {
  // The same simulation first appends to the shared folder, which gives the bytes a run alone in
  // its folder must produce.
  append_run_summary(sim_);
  const std::string shared = folder_.read(kRunSummaryName);

  TempFolder own;
  sim_.output.dir = own.dir();
  sim_.output.own_folder = true;
  // In a folder of its own the call returns the text it wrote; appending to a shared file returns
  // an empty string, as RunEnding shows.
  EXPECT_EQ(append_run_summary(sim_), shared);
  EXPECT_EQ(own.read(kRunSummaryName), shared);

  const struct {
    const char* what;
    void (*prepare)(const TempFolder&);
    int reason;
    bool file_left;  // ... as the test put it
  } refusals[] = {
      {"a summary already there", [](const TempFolder& f) { f.write(kRunSummaryName, "r_seed\n1\n"); }, EEXIST, true},
      {"a symbolic link in its place",
       [](const TempFolder& f) { std::filesystem::create_symlink(f / "elsewhere", f / kRunSummaryName); }, EEXIST,
       false},
  };
  // Each refusal expects EEXIST: a run in its own folder creates the file anew and will not use
  // anything already at that name.
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.what);
    TempFolder folder;
    sim_.output.dir = folder.dir();
    r.prepare(folder);
    try {
      append_run_summary(sim_);
      ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
      EXPECT_EQ(e.reason(), std::strerror(r.reason));
    }
    // A regular file found there is left untouched, and a link is not followed: its target never
    // appears.
    if (r.file_left) EXPECT_EQ(folder.read(kRunSummaryName), "r_seed\n1\n");
    EXPECT_FALSE(folder.exists("elsewhere"));
  }

  // own_folder is still set, so this checks the whole-file write under the same size limit as
  // before.
  TempFolder full;
  sim_.output.dir = full.dir();
  {
    testing::FileSizeLimit disk_fills(header_line().size() + 1);
    EXPECT_THROW(append_run_summary(sim_), TableError);
  }
  // Unlike the shared file, a failed whole-file write leaves no file behind.
  EXPECT_FALSE(full.exists(kRunSummaryName));
}

// The end of a run through the driver: a run that ends by itself is summed up,
// one that the user stops is not, and a table that cannot be written ends the
// run with the file and the reason and leaves the program idle.
class RunEnding : public ::testing::Test {
 protected:
  // A 5 x 5 world with five agents runs for two cycles with display and sound off; the chosen
  // seed, 4711, shows in the r_seed column.
  void SetUp() override {
    TSimParams& p = sim_.params;
    sim_.output.dir = folder_.dir();
    p.w_width = p.w_height = 5;
    p.ini_n_agents = 5;
    p.n_cycles = 2;
    p.show_world = p.show_history = p.show_news = p.play_sound = false;
    p.choose_seed = true;
    p.seed = 4711;
    p.save_summary = true;
  }

  TempFolder folder_;
  std::unique_ptr<Simulation> owner_ = make_simulation();
  Simulation& sim_ = *owner_;
};

// A frontend that asks the simulation to stop at the end of each cycle, so the run ends as stopped
// instead of completing.
class StopAfterFirstCycle final : public Frontend {
 public:
  explicit StopAfterFirstCycle(Simulation& sim) : sim_(sim) {}
  void cycle_ended(const Simulation&) override { request_stop(sim_); }

 private:
  Simulation& sim_;
};

TEST_F(RunEnding, ACompletedRunAppendsItsLineAndAStoppedOneDoesNot) {
  // The run ends by itself after its two cycles and appends one line under a new header.
  RunOutcome outcome = run_simulation(sim_);
  ASSERT_EQ(outcome.end, RunEnd::completed);
  EXPECT_EQ(outcome.own_summary, "");  // appended to a file others may share
  std::vector<std::string> all = split_lines(folder_.read(kRunSummaryName), "\n");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(split_fields(all[1], '\t')[0], "4711");
  EXPECT_EQ(split_fields(all[1], '\t')[4], "2");

  // In a folder of its own the outcome carries what the run wrote.
  TempFolder own;
  sim_.output.dir = own.dir();
  sim_.output.own_folder = true;
  // The same seed and settings give the same line, so the own-folder file equals the shared file,
  // which holds one run.
  outcome = run_simulation(sim_);
  ASSERT_EQ(outcome.end, RunEnd::completed);
  EXPECT_EQ(outcome.own_summary, own.read(kRunSummaryName));
  EXPECT_EQ(outcome.own_summary, folder_.read(kRunSummaryName));
  // Puts the output back to the shared folder alone, dropping the own-folder setting.
  sim_.output = OutputPlace{folder_.dir()};

  StopAfterFirstCycle user(sim_);
  sim_.frontend = &user;
  EXPECT_EQ(run_simulation(sim_).end, RunEnd::stopped);
  // Points the simulation back at its headless frontend before the local frontend goes out of
  // scope.
  sim_.frontend = &sim_.headless;
  // Still two lines: the stopped run added nothing.
  EXPECT_EQ(split_lines(folder_.read(kRunSummaryName), "\n").size(), 2u);
}

TEST_F(RunEnding, ATableThatCannotBeWrittenEndsTheRunNamingTheFile) {
  // save_details makes the run write kivradet.dat into a folder that does not exist, so that write
  // fails with ENOENT.
  sim_.params.save_details = true;
  sim_.output.dir = (folder_ / "missing").string();
  const RunOutcome outcome = run_simulation(sim_);
  EXPECT_EQ(outcome.end, RunEnd::io_error);
  EXPECT_NE(outcome.message.find((folder_ / "missing").string() + "/kivradet.dat"), std::string::npos);
  EXPECT_NE(outcome.message.find(std::strerror(ENOENT)), std::string::npos);
  // The run is over and the detailed table's file pointer is cleared, so no handle is left open.
  EXPECT_FALSE(sim_.running);
  EXPECT_EQ(sim_.detailed_file, nullptr);
}

}  // namespace
}  // namespace kivra
