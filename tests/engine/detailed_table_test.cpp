/*
 * Checks the detailed table. open_detailed_table reads params.save_details to decide whether the
 * run writes the table, empties the file and writes the header. add_detailed_row buffers one
 * TCycleStats per cycle and writes the buffer out at each thousandth row; close_detailed_table
 * writes what remains and closes the file, and abandon_detailed_table drops the buffer after a
 * fault. Rows have 51 tab-separated columns ending in CR LF, decimals use
 * output.decimal_separator, and columns the game mode does not use stay empty. Faults raise
 * TableError carrying the path and the strerror text, and the last tests drive whole runs through
 * run_simulation.
 */
#include "engine/detailed_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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
using testing::recorded_header;
using testing::TempFolder;

// Statistics whose column k (from 4 on) holds k + 0.25, so that every value
// shows where it was written: "k.250".
TCycleStats numbered_stats(int cycle) {
  // Columns 1 to 3 are the integers cycle, n_agents 2 and n_games 3. The 48 floats fill columns 4
  // to 51 in the order of the array, ending with eight each of g1, g2 and g3.
  TCycleStats s{};
  s.cycle = cycle;
  s.n_agents = 2;
  s.n_games = 3;
  float* columns[48] = {&s.av_wealt, &s.st_wealt, &s.c_in_CA,  &s.CC,       &s.DD,       &s.b_str,
                        &s.v_str,    &s.g_str,    &s.r_str,    &s.b_rel,    &s.v_rel,    &s.g_rel,
                        &s.r_rel,    &s.std_b_st, &s.std_v_st, &s.std_g_st, &s.std_r_st, &s.std_b_rl,
                        &s.std_v_rl, &s.std_g_rl, &s.std_r_rl, &s.n_g1_ags, &s.n_g2_ags, &s.n_g3_ags};
  for (int k = 0; k < 8; ++k) {
    columns[24 + k] = &s.g1[k];
    columns[32 + k] = &s.g2[k];
    columns[40 + k] = &s.g3[k];
  }
  // Array index k lands in column k + 4, so column 4 holds 4.25.
  for (int k = 0; k < 48; ++k) *columns[k] = float(k + 4) + 0.25f;
  return s;
}

// Gives the text expected in a column from column 2 on: the integer itself up to column 3,
// otherwise the column number with three decimals, as in 4.250.
std::string numbered_field(int column) {
  return column <= 3 ? std::to_string(column) : std::to_string(column) + ".250";
}

class DetailedTable : public ::testing::Test {
 protected:
  // Both games, norms and relatives are on, so every column is filled unless a test changes the
  // mode.
  void SetUp() override {
    sim_.output.dir = folder_.dir();
    sim_.params.save_details = true;
    sim_.params.pd_only = sim_.params.ca_only = false;
    sim_.params.norms = true;
    sim_.params.recognize_rel = true;
  }
  std::vector<std::string> lines() const { return split_lines(folder_.read(kDetailedTableName), "\r\n"); }
  void add_rows(int from, int to) {
    for (int c = from; c <= to; ++c) add_detailed_row(sim_, numbered_stats(c));
  }
  // True once every buffered row is back to all-zero bytes and the count is 0, the state that both
  // close and abandon must leave.
  bool buffer_is_zero() const {
    const TCycleStats zero{};
    for (const TCycleStats& row : sim_.detail_rows)
      if (std::memcmp(&row, &zero, sizeof zero) != 0) return false;
    return sim_.detail_row_count == 0;
  }

  TempFolder folder_;
  // sim_ is declared after owner_, so the reference binds to an already built simulation.
  std::unique_ptr<Simulation> owner_ = make_simulation();
  Simulation& sim_ = *owner_;
};

TEST_F(DetailedTable, WritesTheHeaderAndOneTabSeparatedLinePerCycleEndingInCrLf) {
  open_detailed_table(sim_);
  add_rows(1, 2);
  close_detailed_table(sim_);

  const std::string text = folder_.read(kDetailedTableName);
  // The last row is terminated with CR LF as well, not only separated from the one before.
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], recorded_header(kDetailedTableName, "\r\n"));
  for (int row = 1; row <= 2; ++row) {
    const std::vector<std::string> fields = split_fields(all[row], '\t');
    // 51 fields: the cycle, two integers and 48 floats.
    ASSERT_EQ(fields.size(), 51u);
    EXPECT_EQ(fields[0], std::to_string(row));
    for (int column = 2; column <= 51; ++column) EXPECT_EQ(fields[column - 1], numbered_field(column)) << column;
  }
  EXPECT_EQ(sim_.detailed_file, nullptr);
  EXPECT_TRUE(buffer_is_zero());
}

// Column map: 6 is c_in_CA, 7 and 8 are CC and DD, 9 to 16 the str then rel means, 17 to 24 their
// deviations, 25 to 27 the group sizes, and 28, 36 and 44 the first of each group's eight means.
// PD only empties c_in_CA. CA only keeps b, adds v with norms and adds the rel columns with
// relatives.
TEST_F(DetailedTable, LeavesEmptyTheColumnsOfWhatTheGamesDoNotUse) {
  struct Case {
    const char* mode;
    bool pd_only, ca_only, norms, recognize_rel;
    std::set<int> filled;
  } cases[] = {
      {"PD only, relatives", true, false, true, true,
       [] {
         std::set<int> all;
         for (int c = 1; c <= 51; ++c) all.insert(c);
         all.erase(6);
         return all;
       }()},
      {"CA only, no norms, no relatives", false, true, false, false, {1, 2, 3, 4, 5, 6, 9, 17, 25, 26, 27, 28, 36, 44}},
      {"CA only, norms, no relatives", false, true, true, false,
       {1, 2, 3, 4, 5, 6, 9, 10, 17, 18, 25, 26, 27, 28, 29, 36, 37, 44, 45}},
      {"CA only, norms, relatives", false, true, true, true,
       {1, 2, 3, 4, 5, 6, 9, 10, 13, 14, 17, 18, 21, 22, 25, 26, 27, 28, 29, 32, 33, 36, 37, 40, 41, 44, 45, 48, 49}},
      {"both games, no relatives", false, false, true, false,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 25, 26, 27, 28, 29, 30, 31, 36, 37, 38, 39, 44, 45, 46,
        47}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    sim_.params.pd_only = c.pd_only;
    sim_.params.ca_only = c.ca_only;
    sim_.params.norms = c.norms;
    sim_.params.recognize_rel = c.recognize_rel;
    open_detailed_table(sim_);
    add_rows(1, 1);
    close_detailed_table(sim_);

    const std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), 2u);
    // Empty fields keep their tabs, so every line has 50 separators whatever the mode.
    for (const std::string& line : all) EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 50);
    const std::vector<std::string> fields = split_fields(all[1], '\t');
    for (int column = 1; column <= 51; ++column) {
      const std::string expected = c.filled.count(column) ? numbered_field(column) : "";
      EXPECT_EQ(fields[column - 1], expected) << "column " << column;
    }
  }
}

// The separator replaces only the decimal point: 0.5 becomes 0,500, the negative value keeps its
// sign, and 1500 is written as is.
TEST_F(DetailedTable, WritesDecimalsWithTheLocalesSeparatorAndIntegersUnchanged) {
  sim_.output.decimal_separator = ',';
  open_detailed_table(sim_);
  TCycleStats s = numbered_stats(1234);
  s.n_agents = 1500;
  s.av_wealt = 0.5f;
  s.st_wealt = -0.3f;
  add_detailed_row(sim_, s);
  close_detailed_table(sim_);
  const std::vector<std::string> fields = split_fields(lines()[1], '\t');
  EXPECT_EQ(fields[0], "1234");
  EXPECT_EQ(fields[1], "1500");
  EXPECT_EQ(fields[3], "0,500");
  EXPECT_EQ(fields[4], "-0,300");
  EXPECT_EQ(fields[50], "51,250");
}

// The file is read between steps: 999 buffered rows leave only the header, the 1000th row writes
// all thousand, and close writes the last 500.
TEST_F(DetailedTable, RowsReachTheFileInBatchesOfAThousandAndTheRestAtTheEnd) {
  open_detailed_table(sim_);
  add_rows(1, 999);
  EXPECT_EQ(lines().size(), 1u);
  add_rows(1000, 1000);
  EXPECT_EQ(lines().size(), 1001u);
  add_rows(1001, 1999);
  EXPECT_EQ(lines().size(), 1001u);
  add_rows(2000, 2000);
  EXPECT_EQ(lines().size(), 2001u);
  add_rows(2001, 2500);
  EXPECT_EQ(lines().size(), 2001u);
  close_detailed_table(sim_);

  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 2501u);
  for (int cycle = 1; cycle <= 2500; ++cycle) ASSERT_EQ(split_fields(all[cycle], '\t')[0], std::to_string(cycle));
  EXPECT_TRUE(buffer_is_zero());
}

TEST_F(DetailedTable, ExactlyAThousandRowsAreAllWrittenAtTheThousandthAndNoneAtTheEnd) {
  open_detailed_table(sim_);
  add_rows(1, 1000);
  EXPECT_EQ(lines().size(), 1001u);
  close_detailed_table(sim_);
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 1001u);
  EXPECT_EQ(split_fields(all.back(), '\t')[0], "1000");
  EXPECT_TRUE(buffer_is_zero());
}

// Opening again empties the file. A run opened with save_details off leaves the earlier file
// unchanged byte for byte, though rows are added.
TEST_F(DetailedTable, ANewRunEmptiesTheFileAndARunWithoutTheTableLeavesItUntouched) {
  open_detailed_table(sim_);
  add_rows(1, 5);
  close_detailed_table(sim_);
  open_detailed_table(sim_);
  add_rows(1, 2);
  close_detailed_table(sim_);
  EXPECT_EQ(lines().size(), 3u);

  const std::string before = folder_.read(kDetailedTableName);
  sim_.params.save_details = false;
  open_detailed_table(sim_);
  add_rows(1, 3);
  close_detailed_table(sim_);
  EXPECT_EQ(folder_.read(kDetailedTableName), before);
}

// The option is read only at open: later changes neither stop the rows of a run that writes nor
// start a file for a run that does not.
TEST_F(DetailedTable, SwitchingTheOptionDuringARunChangesNothingUntilTheNextRun) {
  // Switched off after a run started with it: every row still arrives and the file is closed.
  open_detailed_table(sim_);
  add_rows(1, 3);
  sim_.params.save_details = false;
  add_rows(4, 5);
  close_detailed_table(sim_);
  EXPECT_EQ(lines().size(), 6u);
  EXPECT_EQ(sim_.detailed_file, nullptr);

  // Switched on after a run started without it: no file is written and nothing stays buffered.
  TempFolder other;
  sim_.output.dir = other.dir();
  open_detailed_table(sim_);
  sim_.params.save_details = true;
  add_rows(1, 1500);
  close_detailed_table(sim_);
  EXPECT_FALSE(other.exists(kDetailedTableName));
  EXPECT_TRUE(buffer_is_zero());
}

// Each fault names what is staged, gives a step that stages it before the open, and gives the
// errno the error must report.
struct IoFault {
  const char* what;
  void (*prepare)(const TempFolder&, Simulation&);
  int reason;
};

TEST_F(DetailedTable, AnInputOutputFaultNamesTheFileAndTheReason) {
  const IoFault faults[] = {
      {"disk full", [](const TempFolder& f, Simulation&) { testing::point_to_full_disk(f / kDetailedTableName); }, ENOSPC},
      {"a folder in its place", [](const TempFolder& f, Simulation&) { testing::put_folder_in_place(f / kDetailedTableName); }, EISDIR},
      {"no such folder", [](const TempFolder& f, Simulation& s) { s.output.dir = (f / "missing").string(); }, ENOENT},
  };
  for (const IoFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    TempFolder folder;
    sim_.output.dir = folder.dir();
    fault.prepare(folder, sim_);
    // The error must report this path: the output folder joined with the table name.
    const std::string path = sim_.output.dir + "/" + kDetailedTableName;
    try {
      open_detailed_table(sim_);
      ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
      EXPECT_EQ(e.path(), path);
      EXPECT_EQ(e.reason(), std::strerror(fault.reason));
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    // Abandoning after each fault leaves no file open and an empty buffer for the next case.
    abandon_detailed_table(sim_);
    EXPECT_EQ(sim_.detailed_file, nullptr);
    EXPECT_TRUE(buffer_is_zero());
  }
}

// 1000 rows are on disk and 999 wait in the buffer. A file size limit of the first batch plus 100
// bytes makes the write-out at row 2000 fail with EFBIG.
TEST_F(DetailedTable, AFaultInALaterBatchKeepsTheBatchesFlushedBeforeAndWritesNoMore) {
  open_detailed_table(sim_);
  add_rows(1, 1000);
  const std::string first_batch = folder_.read(kDetailedTableName);
  add_rows(1001, 1999);
  {
    testing::FileSizeLimit disk_fills(first_batch.size() + 100);
    EXPECT_THROW(
        {
          try {
            add_rows(2000, 2000);
          } catch (const TableError& e) {
            EXPECT_EQ(e.reason(), std::strerror(EFBIG));
            throw;
          }
        },
        TableError);
  }
  const std::string at_fault = folder_.read(kDetailedTableName);
  // Room on the disk again: abandoning must not push out what was left buffered.
  abandon_detailed_table(sim_);
  const std::string text = folder_.read(kDetailedTableName);
  EXPECT_EQ(text, at_fault);
  EXPECT_EQ(text.substr(0, first_batch.size()), first_batch);
  EXPECT_EQ(sim_.detailed_file, nullptr);
  EXPECT_TRUE(buffer_is_zero());

  // The fault ended the run; closing afterwards adds nothing.
  close_detailed_table(sim_);
  EXPECT_EQ(folder_.read(kDetailedTableName), text);
}

// Whole runs: the driver opens the table at the start, the end-of-cycle step
// adds a row per cycle, and the end of the run closes it.
class UserFlipsSaveDetails final : public Frontend {
 public:
  // Keeps its own non-const reference because cycle_ended receives the simulation as const; it
  // flips save_details once, after cycle 1.
  explicit UserFlipsSaveDetails(Simulation& sim) : sim_(sim) {}
  void cycle_ended(const Simulation& sim) override {
    if (sim.cycle == 1) sim_.params.save_details = !sim_.params.save_details;
  }

 private:
  Simulation& sim_;
};

class DetailedTableOfARun : public ::testing::Test {
 protected:
  // A 6 x 6 world of 8 agents, run for 3 cycles with displays and sound off and seed 99.
  void SetUp() override {
    TSimParams& p = sim_.params;
    sim_.output.dir = folder_.dir();
    p.w_width = p.w_height = 6;
    p.ini_n_agents = 8;
    p.n_cycles = 3;
    p.show_world = p.show_history = p.show_news = p.play_sound = false;
    p.choose_seed = true;
    p.seed = 99;
  }
  // Takes the first field of every line, header included, so the list starts with "cycle".
  std::vector<std::string> cycles_written() const {
    std::vector<std::string> cycles;
    for (const std::string& line : split_lines(folder_.read(kDetailedTableName), "\r\n"))
      cycles.push_back(split_fields(line, '\t')[0]);
    return cycles;
  }

  TempFolder folder_;
  std::unique_ptr<Simulation> owner_ = make_simulation();
  Simulation& sim_ = *owner_;
  // Declared after sim_, so the reference it takes is to the built simulation.
  UserFlipsSaveDetails user_{sim_};
};

// The option is switched off after cycle 1, yet cycles 1 to 3 all reach the file and the file ends
// up closed.
TEST_F(DetailedTableOfARun, ARunStartedWithTheTableWritesEveryCycleEvenIfTheOptionIsSwitchedOff) {
  sim_.params.save_details = true;
  sim_.frontend = &user_;
  ASSERT_EQ(run_simulation(sim_).end, RunEnd::completed);
  EXPECT_FALSE(sim_.params.save_details);
  EXPECT_EQ(cycles_written(), (std::vector<std::string>{"cycle", "1", "2", "3"}));
  EXPECT_EQ(sim_.detailed_file, nullptr);
}

// The option is switched on after cycle 1, yet the earlier run's file survives and no row is
// buffered.
TEST_F(DetailedTableOfARun, ARunStartedWithoutTheTableWritesNoneEvenIfTheOptionIsSwitchedOn) {
  folder_.write(kDetailedTableName, "an earlier run's table\r\n");
  sim_.params.save_details = false;
  sim_.frontend = &user_;
  ASSERT_EQ(run_simulation(sim_).end, RunEnd::completed);
  EXPECT_TRUE(sim_.params.save_details);
  EXPECT_EQ(folder_.read(kDetailedTableName), "an earlier run's table\r\n");
  EXPECT_EQ(sim_.detail_row_count, 0);
}

}  // namespace
}  // namespace kivra
