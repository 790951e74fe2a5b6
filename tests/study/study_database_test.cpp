/*
 * Tests the building of a study's SQLite database from hand-made run folders. The fixture writes
 * each run's summary, detailed table and one-cycle table in the shapes the engine defines, and
 * input() supplies a recorded plan with the one key pd.DC. build_study_database then writes the
 * database, and rows_of reads it back through its own connection so that rows can be compared as
 * text. The tests cover runs left out with their reasons, typed columns for each settings key,
 * refused input that leaves the previous file untouched, and a reader that sees the old database
 * whole while the new one is written.
 */
#include "study/study_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/params.h"
#include "settings/settings_file.h"
#include "study/database_columns.h"
#include "table_lines.h"
#include "temp_folder.h"

namespace kivra::study {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;

// The rows of a query, each as its fields joined by '|' (NULL as "NULL",
// a real with a trailing 'r' so that 3 and 3.0 differ).
std::vector<std::string> rows_of(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  // The database is opened read-only so the check cannot alter what it inspects. sqlite3_close
  // runs even when the open fails, because SQLite may still hand back a handle that must be
  // released.
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << database;
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  // On a failed prepare, stmt stays null and the loop is skipped, so the caller gets no rows on
  // top of the reported failure.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (i) row += "|";
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL: row += "NULL"; break;
        // std::to_string prints six decimals, so 1.25 comes out as "1.250000r". Integers and text
        // take the default branch unchanged.
        case SQLITE_FLOAT: row += std::to_string(sqlite3_column_double(stmt, i)) + "r"; break;
        default: row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      }
    }
    rows.push_back(row);
  }
  // sqlite3_finalize accepts a null statement, so this is reached after a failed prepare too.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// A study folder of hand-made runs: each run's folder holds a summary and,
// when asked, a detailed table of `cycles` rows and a one-cycle table.
class StudyDatabase : public ::testing::Test {
 protected:
  // Each run's seed is 100 + index and its single key value is the index itself. The summary's
  // n_cycles is the cycles argument, while run.cycles is fixed at 30. With fewer summary cycles
  // than that, the first test expects "died out". Setting run.cycles to 5 for a 5-cycle summary
  // gives "complete".
  DatabaseRun add_run(std::size_t index, int cycles, bool tables = true, const std::string& bad_row = "") {
    const fs::path folder = dir_ / ("run_" + std::to_string(index));
    fs::create_directories(folder);
    DatabaseRun run;
    run.index = index;
    run.seed = static_cast<uint32_t>(100 + index);
    run.values = {std::to_string(index)};
    run.cycles = 30;
    run.summary = folder / "kivramr.dat";
    // r_seed, n_agents, w_width, w_height, n_cycles
    testing::write_file(run.summary, run_summary_shape().header + "\n" +
                                         line_of(run_summary_shape(), ',',
                                                 {std::to_string(run.seed), "20", "10", "10", std::to_string(cycles)}));
    if (tables) {
      run.detailed = folder / "kivradet.dat";
      std::string detailed = detailed_table_shape().header + "\r\n";
      for (int c = 1; c <= cycles; ++c)
        detailed += c == 3 && !bad_row.empty() ? bad_row : line_of(detailed_table_shape(), ',', {std::to_string(c)});
      testing::write_file(run.detailed, detailed);
      // Two rows, 1 and 2, which later show up as agents 1 and 2 of the run in run_agents.
      run.one_cycle = folder / "kivracyc.dat";
      testing::write_file(run.one_cycle, one_cycle_table_shape().header + "\r\n" +
                                             line_of(one_cycle_table_shape(), ',', {"1"}) +
                                             line_of(one_cycle_table_shape(), ',', {"2"}));
    }
    return run;
  }

  DatabaseInput input() const {
    DatabaseInput in;
    // The expected plan table splits each "name: value" line into a name and a value. The first
    // line has no colon, so its value is NULL.
    in.plan_lines = {"kivra-batch sweep plan", "decimal separator: ,", "sweep: pd.DC=0,1,2,3", "settings: "};
    in.decimal_separator = ',';
    in.keys = {"pd.DC"};
    return in;
  }

  TempFolder dir_{"kivra-database"};
  fs::path database_ = dir_ / kStudyDatabaseName;
};

TEST_F(StudyDatabase, AVerifiedRunWhoseTableCannotBeReadIsLeftOutWholeWithTheFileAndLine) {
  DatabaseInput in = input();
  // Runs are given out of order (2, 0, 1, 3), yet the expected rows come sorted by run. Run 3 has
  // a summary but no tables.
  in.runs = {add_run(2, 5), add_run(0, 5), add_run(1, 5, true, "3\tnot a row\r\n"), add_run(3, 4, false)};
  in.left_out = {{4, 104, "run_4: run.done is missing"}};
  in.runs[1].build = "kivra-batch 1.0 (abc123)";
  in.runs[1].cycles = 5;  // run 0 ran every cycle its plan gave it
  std::vector<std::size_t> progress;
  // The callback fires once for each run given, with the total of 4.
  const DatabaseBuilt built =
      build_study_database(database_, in, [&](std::size_t done, std::size_t runs) {
        progress.push_back(done);
        EXPECT_EQ(runs, 4u);
      });
  ASSERT_EQ(built.error, "");
  EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3, 4}));
  // Runs 0, 2 and 3 are kept, and run 3 counts although it adds no cycles. cycles = 5 + 5 from
  // runs 0 and 2. agents = 2 + 2 one-cycle rows from those same runs. left_out = run 1 plus the
  // run 4 given in left_out.
  EXPECT_EQ(built.runs, 3u);
  EXPECT_EQ(built.cycles, 10u);
  EXPECT_EQ(built.agents, 4u);
  EXPECT_EQ(built.left_out, 2u);
  const std::string bad_table = (dir_ / "run_1" / "kivradet.dat").string();
  ASSERT_EQ(built.unreadable.size(), 1u);
  EXPECT_EQ(built.unreadable[0].reason, bad_table + ": line 4: it has 2 fields, not 51");

  // Nothing of run 1 stays, though its summary and first cycles were read.
  EXPECT_EQ(rows_of(database_, "SELECT run, seed, status, build, pd_DC, n_cycles, mutation FROM runs"),
            (std::vector<std::string>{"0|100|complete|kivra-batch 1.0 (abc123)|0|5|1.250000r",
                                      "2|102|died out|NULL|2|5|1.250000r", "3|103|died out|NULL|3|4|1.250000r"}));
  EXPECT_EQ(rows_of(database_, "SELECT run, count(*), min(cycle), max(cycle) FROM cycles GROUP BY run"),
            (std::vector<std::string>{"0|5|1|5", "2|5|1|5"}));
  EXPECT_EQ(rows_of(database_, "SELECT run, count(*) FROM one_cycle GROUP BY run"),
            (std::vector<std::string>{"0|2", "2|2"}));
  EXPECT_EQ(rows_of(database_, "SELECT * FROM left_out"),
            (std::vector<std::string>{"1|101|" + bad_table + ": line 4: it has 2 fields, not 51",
                                      "4|104|run_4: run.done is missing"}));
  EXPECT_EQ(rows_of(database_, "SELECT * FROM plan"),
            (std::vector<std::string>{"1|kivra-batch sweep plan|NULL", "2|decimal separator|,",
                                      "3|sweep|pd.DC=0,1,2,3", "4|settings|"}));
  EXPECT_EQ(rows_of(database_, "SELECT * FROM schema_version"), (std::vector<std::string>{"1|NULL"}));
  // The views join each cycle and each agent to its run.
  EXPECT_EQ(rows_of(database_, "SELECT count(*), count(DISTINCT run), sum(pd_DC) FROM run_cycles"),
            (std::vector<std::string>{"10|2|10"}));
  EXPECT_EQ(rows_of(database_, "SELECT run, agent, summary_age, age FROM run_agents WHERE run = 2"),
            (std::vector<std::string>{"2|1|7|7", "2|2|7|7"}));
}

TEST_F(StudyDatabase, EveryKeyOfTheSettingsFileIsAColumnOfItsTypeBesideTheTablesColumns) {
  DatabaseInput in = input();
  in.keys.clear();
  DatabaseRun run = add_run(0, 2);
  run.values.clear();
  // Every key of the default parameters becomes a key. The mutation value is written with a comma,
  // and DC is given a value that is not a decimal integer.
  for (const SettingValue& v : setting_values(TSimParams())) {
    in.keys.push_back(v.section + "." + v.key);
    run.values.push_back(v.key == "mutation" ? "0,05" : v.key == "DC" ? "0x10" : v.value);
  }
  in.runs = {run};
  const DatabaseBuilt built = build_study_database(database_, in);
  ASSERT_EQ(built.error, "");
  // A real key is read with either decimal mark, as the settings file reads
  // it; a value the column's type cannot hold stays as its text.
  EXPECT_EQ(rows_of(database_, "SELECT general_ini_n_agents, ca_metanorms, general_mutation, pd_DC, typeof(pd_DC), "
                               "payoff_DC, payoff_CC, summary_n_agents, summary_av_wealt, summary_C_in_CA FROM runs"),
            (std::vector<std::string>{"100|1|0.050000r|0x10|text|7|7|20|1.250000r|1.250000r"}));
  // The expected count is 4, plus one column per key, plus 51 twice. 51 is the detailed table's
  // field count named in the first test's reason.
  EXPECT_EQ(rows_of(database_, "SELECT count(*) FROM pragma_table_info('run_cycles')"),
            (std::vector<std::string>{std::to_string(4 + in.keys.size() + 51 + 51)}));
}

TEST_F(StudyDatabase, InputThatWouldMixTwoRunsOrTwoColumnsIsRefusedAndThePreviousDatabaseKept) {
  DatabaseInput in = input();
  in.runs = {add_run(0, 2)};
  // A good database is built first, so that every refused case can be checked against its exact
  // bytes.
  ASSERT_EQ(build_study_database(database_, in).error, "");
  const std::string before = read_file(database_);

  struct Case {
    const char* name;
    std::function<void(DatabaseInput&)> change;
    const char* error;
  } cases[] = {
      {"a run twice", [&](DatabaseInput& i) { i.runs.push_back(i.runs[0]); }, "run 0 is given twice"},
      {"a run also left out", [&](DatabaseInput& i) { i.left_out.push_back({0, 100, "damaged"}); },
       "run 0 is given twice"},
      {"a key twice", [&](DatabaseInput& i) { i.keys = {"pd.DC", "PD.dc"}; },
       "the keys pd.DC and PD.dc are one column"},
      {"values for other keys", [&](DatabaseInput& i) { i.keys.push_back("ca.norms"); },
       "run 0 has 1 key values for 2 keys"},
  };
  for (const Case& c : cases) {
    // Each case alters its own copy, so the cases do not build on one another.
    DatabaseInput changed = in;
    c.change(changed);
    const DatabaseBuilt built = build_study_database(database_, changed);
    // Every error is prefixed with the database path, no run is counted, and the file stays
    // byte-for-byte what it was.
    EXPECT_EQ(built.error, database_.string() + ": " + c.error) << c.name;
    EXPECT_EQ(built.runs, 0u);
    EXPECT_TRUE(read_file(database_) == before) << c.name;
  }
}

TEST_F(StudyDatabase, AReaderSeesThePreviousDatabaseWhileTheNewOneIsWrittenAndTheSameRowsAfter) {
  DatabaseInput in = input();
  in.runs = {add_run(0, 3), add_run(1, 3)};
  ASSERT_EQ(build_study_database(database_, in).error, "");
  const std::string first = read_file(database_);
  const std::vector<std::string> cycles = rows_of(database_, "SELECT * FROM run_cycles ORDER BY run, cycle");

  std::size_t looked = 0;
  // The callback runs while the second build is under way and reads the file each time. It must
  // still equal the first database in full.
  const DatabaseBuilt again = build_study_database(database_, in, [&](std::size_t, std::size_t) {
    EXPECT_TRUE(read_file(database_) == first) << "the previous database, whole";
    ++looked;
  });
  ASSERT_EQ(again.error, "");
  EXPECT_EQ(looked, 2u);
  EXPECT_EQ(rows_of(database_, "SELECT * FROM run_cycles ORDER BY run, cycle"), cycles);
  // Only the database is left in the folder: no temporary file, no journal.
  std::vector<std::string> names;
  // Only the two run folders and the database may remain, so no temporary or journal file is left
  // beside it.
  for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"run_0", "run_1", "study.sqlite"}));
}

}  // namespace
}  // namespace kivra::study
