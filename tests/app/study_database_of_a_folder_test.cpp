// The study database built from real study folders that kivra-batch made,
// read back through the sqlite3 shell and Python's sqlite3 module: the rows
// give back the folders' tables.

#include "study/study_database.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "fault_injection.h"
#include "study/database_columns.h"
#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"
#include "study/run_numbering.h"
#include "study/study_folder.h"
#include "sqlite_shell.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

// The SQL that writes a table's rows back as the engine wrote them: each
// real with three decimals and the study's separator, NULL as nothing.
std::string table_text_sql(const study::TableShape& shape, const std::string& from, char decimal_separator) {
  std::string sql = "SELECT ";
  const std::vector<study::DatabaseColumn> columns = study::database_columns(shape);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name = "\"" + columns[i].name + "\"";
    const std::string three_decimals =
        "replace(printf('%.3f', " + name + "), '.', '" + std::string(1, decimal_separator) + "')";
    sql += i ? ", " : "";
    sql += std::string(columns[i].type) == "REAL" ? "CASE WHEN " + name + " IS NULL THEN NULL ELSE " + three_decimals + " END"
                                                  : name;
  }
  return sql + " " + from;
}

// The lines after the header, with LF line ends.
std::string rows_of_table(const fs::path& file) {
  std::string text = read_file(file);
  text.erase(0, text.find('\n') + 1);
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  return lf;
}

class StudyDatabaseOfAFolder : public SweepTest {
 protected:
  // A study of four runs with swept and set keys; its settings save the
  // detailed and the one-cycle tables. The mutation rate is set in the
  // letter case of the command line, and its column takes the file's.
  const Args study_ = {"--sweep", "pd.DC=5,6", "--sweep", "ca.metanorms=0,1",
                       "--set",   "GENERAL.mutation=0.05", "--seed", "3", "--cycles", "30"};

  fs::path make_study(const std::string& name, Args more = {}) {
    const fs::path out = path(name);
    const Outcome o = batch(with(with(study_, more), {"--out", out.string()}));
    EXPECT_EQ(o.code, 0) << o.err;
    return out;
  }

  // What `kivra-batch --collect` made of a folder's database.
  struct Built {
    int code = -1;
    std::string error;  // why the database could not be written, as kivra-batch says it
    std::size_t runs = 0, cycles = 0, agents = 0, left_out = 0;
    std::string err;
  };

  // Collects the folder, which builds its database afresh.
  Built build(const fs::path& dir) {
    const Outcome o = batch({"--collect", dir.string()});
    Built b{o.code, "", 0, 0, 0, 0, o.err};
    const std::string failed = "the study database could not be written: ";
    if (const auto at = o.err.find(failed); at != std::string::npos)
      b.error = o.err.substr(at + failed.size(), o.err.find("; the one there before", at) - at - failed.size());
    const fs::path db = dir / study::kStudyDatabaseName;
    if (!b.error.empty() || !fs::exists(db)) return b;
    const std::vector<std::string> counts = split(
        shell(db, "SELECT (SELECT count(*) FROM runs), (SELECT count(*) FROM cycles), "
                  "(SELECT count(*) FROM one_cycle), (SELECT count(*) FROM left_out)"),
        '|');
    b.runs = std::stoul(counts.at(0));
    b.cycles = std::stoul(counts.at(1));
    b.agents = std::stoul(counts.at(2));
    b.left_out = std::stoul(counts.at(3));
    return b;
  }

  // Python's sqlite3 module compares every row with the folder's files, read
  // with Python alone; its report of what it compared.
  std::string python_check(const fs::path& dir) {
    const Ran r = run({"python3", std::string(KIVRA_TESTS_DIR) + "/app/study_database_rows.py", dir.string(),
                       (dir / study::kStudyDatabaseName).string()});
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
  }

  // The sqlite3 shell writes the summary and every run's tables back, and
  // they are the files kivra-batch wrote, byte for byte.
  void expect_tables_written_back(const fs::path& dir, char decimal_separator) {
    const fs::path db = dir / study::kStudyDatabaseName;
    const auto written_back = [&](const study::TableShape& table, const std::string& from, const char* separator) {
      return shell(db, table_text_sql(table, from, decimal_separator), separator);
    };
    EXPECT_EQ(written_back(study::run_summary_shape(), "FROM runs ORDER BY run", "\t"),
              rows_of_table(dir / kRunSummaryName));
    for (const std::string& run : split(shell(db, "SELECT run FROM runs ORDER BY run"), '\n')) {
      if (run.empty()) continue;
      const fs::path run_dir = dir / study::run_folder_name(std::stoul(run));
      const std::string where = "WHERE run = " + run + " ORDER BY ";
      if (fs::exists(run_dir / kDetailedTableName)) {
        EXPECT_EQ(written_back(study::detailed_table_shape(), "FROM cycles " + where + "cycle", "\t"),
                  rows_of_table(run_dir / kDetailedTableName))
            << run;
      }
      if (fs::exists(run_dir / kOneCycleTableName)) {
        EXPECT_EQ(written_back(study::one_cycle_table_shape(), "FROM one_cycle " + where + "agent", ";"),
                  rows_of_table(run_dir / kOneCycleTableName))
            << run;
      }
    }
  }

  static std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
  }
};

TEST_F(StudyDatabaseOfAFolder, ItsRowsAreTheTablesOfAStudyWithSweptAndSetKeysAndDetailedTables) {
  // The study's end collects it, and builds its database.
  const fs::path dir = make_study("study");
  ASSERT_TRUE(fs::exists(dir / study::kStudyDatabaseName));
  const Built built = build(dir);
  ASSERT_EQ(built.code, 0) << built.err;
  EXPECT_EQ(built.runs, 4u);
  EXPECT_EQ(built.left_out, 0u);
  EXPECT_GT(built.cycles, 4u);
  EXPECT_GT(built.agents, 4u);

  // The keys of each run are runs.tsv's lines, with the set key beside them.
  const fs::path db = dir / study::kStudyDatabaseName;
  EXPECT_EQ(shell(db, "SELECT run, seed, pd_DC, ca_metanorms FROM runs ORDER BY run", "\t"),
            rows_of_table(dir / study::kRunsTableFile));
  EXPECT_EQ(shell(db, "SELECT DISTINCT general_mutation, typeof(general_mutation), mutation FROM runs"),
            "0.05|real|0.05\n");
  expect_tables_written_back(dir, '.');
  EXPECT_NE(python_check(dir).find("4 runs, 0 left out"), std::string::npos);
}

TEST_F(StudyDatabaseOfAFolder, ADecimalCommaUnderAGermanLocaleFillsTheSameNumbersAsAPoint) {
  // The German locale, compiled here so that the machine needs none installed.
  const fs::path locales = path("locales");
  fs::create_directory(locales);
  if (run({"localedef", "-i", "de_DE", "-f", "UTF-8", (locales / "de_DE.UTF-8").string()}).code != 0 &&
      !fs::exists(locales / "de_DE.UTF-8"))
    GTEST_SKIP() << "localedef cannot compile de_DE here (the locales package is missing)";
  const fs::path german = path("german");
  const Outcome o = start(with(study_, {"--out", german.string()}),
                          {"LOCPATH=" + locales.string(), "LC_ALL=de_DE.UTF-8"})
                        ->finish();
  ASSERT_EQ(o.code, 0) << o.err;
  ASSERT_NE(read_file(german / kRunSummaryName).find("0,050"), std::string::npos) << "the tables have commas";
  const fs::path point = make_study("point");
  ASSERT_EQ(build(german).code, 0);
  ASSERT_EQ(build(point).code, 0);

  expect_tables_written_back(german, ',');
  EXPECT_NE(python_check(german).find("4 runs"), std::string::npos);
  for (const char* table : {"runs", "cycles", "one_cycle", "run_cycles", "run_agents"}) {
    const std::string all = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3";
    EXPECT_EQ(shell(german / study::kStudyDatabaseName, all), shell(point / study::kStudyDatabaseName, all)) << table;
  }
  EXPECT_EQ(shell(german / study::kStudyDatabaseName, "SELECT value FROM plan WHERE name = 'decimal separator'"),
            ",\n");
}

TEST_F(StudyDatabaseOfAFolder, ADamagedRunIsLeftOutWithTheReasonTheCollectionGives) {
  // Only summaries: no detailed and no one-cycle tables.
  const fs::path dir = make_study("study", {"--set", "general.save_details=0", "--set", "general.save_onecycle=0"});
  const fs::path damaged = dir / "run_0001" / kRunSummaryName;
  std::string summary = read_file(damaged);
  summary[summary.size() - 2] = summary[summary.size() - 2] == '1' ? '2' : '1';
  write_file(damaged, summary);
  // The collection names the run it leaves out, and builds the database of the others.
  const Built collected = build(dir);
  ASSERT_EQ(collected.code, 1) << collected.err;
  ASSERT_EQ(collected.error, "");
  EXPECT_EQ(collected.runs, 3u);
  EXPECT_EQ(collected.left_out, 1u);
  const fs::path db = dir / study::kStudyDatabaseName;
  const std::string left_out = shell(db, "SELECT run, seed, reason FROM left_out");
  EXPECT_EQ(left_out.substr(0, 4), "1|4|");
  EXPECT_NE(collected.err.find("kivra-batch: " + left_out.substr(4, left_out.size() - 5) + "\n"), std::string::npos)
      << collected.err << "\n" << left_out;
  EXPECT_EQ(shell(db, "SELECT (SELECT count(*) FROM cycles), (SELECT count(*) FROM one_cycle), "
                      "(SELECT group_concat(run) FROM runs), (SELECT DISTINCT general_save_details FROM runs)"),
            "0|0|0,2,3|0\n");
  // The collected summary holds the runs that pass, and so does the database.
  expect_tables_written_back(dir, '.');
  EXPECT_NE(python_check(dir).find("3 runs, 1 left out, 0 cycles, 0 agents"), std::string::npos);
}

TEST_F(StudyDatabaseOfAFolder, BuiltAgainFromTheSameFolderItHoldsTheSameRows) {
  // The study's end built it once; each collection builds it again.
  const fs::path dir = make_study("study");
  const fs::path db = dir / study::kStudyDatabaseName;
  const std::string first = shell(db, ".dump");
  ASSERT_EQ(build(dir).code, 0);
  EXPECT_EQ(shell(db, ".dump"), first);
  EXPECT_NE(first.find("CREATE UNIQUE INDEX cycles_by_run ON cycles (run, \"cycle\");"), std::string::npos);

  // A damaged database is not read back: the next collection builds a whole one.
  std::string damaged = read_file(db);
  damaged.replace(damaged.size() / 2, 4096, 4096, '\x5a');
  write_file(db, damaged);
  ASSERT_EQ(build(dir).code, 0);
  EXPECT_EQ(shell(db, ".dump"), first);
  EXPECT_EQ(shell(db, "PRAGMA integrity_check"), "ok\n");
}

TEST_F(StudyDatabaseOfAFolder, ADiskThatFillsWhileItIsWrittenLeavesThePreviousDatabaseAndSaysWhy) {
  const fs::path dir = make_study("study");
  const fs::path db = dir / study::kStudyDatabaseName;
  ASSERT_EQ(build(dir).code, 0);
  const std::string previous = read_file(db);
  // What the folder takes on a disk in memory: whole pages.
  std::size_t folder_bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) folder_bytes += (e.file_size() + 4095) / 4096 * 4096;

  // In the child the study lies on a disk too small for a second database
  // (or the child may write no file larger than half a database); it builds
  // and sends back the error, whether the database is the previous one, and
  // what else the folder holds.
  const fs::path small = path("small");
  fs::create_directory(small);
  const auto build_on = [&](const fs::path& study) {
    const std::string error = build(study).error;
    std::set<std::string> sorted;
    for (const auto& e : fs::directory_iterator(study))
      if (e.path().filename().string().rfind("run_", 0) != 0) sorted.insert(e.path().filename().string());
    std::string names;
    for (const std::string& n : sorted) names += n + " ";
    return error + "|" + (read_file(study / study::kStudyDatabaseName) == previous ? "previous" : "changed") + "|" +
           names;
  };
  struct Fault {
    const char* name;
    std::function<std::string()> set_up;
    fs::path study;
    const char* reason;
  } faults[] = {
      {"a file size limit", [&] { return limit_file_size(previous.size() / 2); }, dir, "File too large"},
      {"a full disk",
       [&] {
         if (std::string why = mount_small_disk(small, folder_bytes + previous.size() / 2 + 16384); !why.empty())
           return why;
         fs::copy(dir, small / "study", fs::copy_options::recursive);
         return std::string();
       },
       small / "study", "No space left on device"},
  };
  for (const Fault& f : faults) {
    const ChildOutcome child = in_child(f.set_up, [&] { return build_on(f.study); });
    if (!child.ran && std::string(f.name) == "a full disk") {
      std::cout << "not tried here: " << f.name << ": " << child.text << "\n";
      continue;
    }
    ASSERT_TRUE(child.ran) << f.name << ": " << child.text;
    EXPECT_EQ(child.text, (f.study / study::kStudyDatabaseName).string() + ": " + f.reason +
                              "|previous|kivramr.dat runs.tsv study.sqlite sweep.lock sweep_plan.txt ")
        << f.name;
  }
  EXPECT_TRUE(read_file(db) == previous) << "the previous database is left as it was";
}

TEST_F(StudyDatabaseOfAFolder, TheReadmesExampleQueriesRunOnTheDatabaseOfAStudy) {
  // The default world, long enough for the examples' cycle 500, with the
  // keys they ask for.
  const fs::path dir = path("study");
  const Outcome made = batch({"--sweep", "pd.DC=8,12", "--sweep", "ca.metanorms=0,1", "--replicates", "2", "--seed", "3",
                              "--cycles", "600", "--set", "general.w_width=22", "--set", "general.w_height=22", "--set",
                              "general.ini_n_agents=100", "--out", dir.string()});
  ASSERT_EQ(made.code, 0) << made.err;
  const std::string db = (dir / study::kStudyDatabaseName).string();
  const std::string examples = std::string(KIVRA_TESTS_DIR) + "/../examples/study_database/";

  const Ran sql = run({"sqlite3", "-header", "-column", db, ".read " + examples + "boldness_at_500.sql"});
  EXPECT_EQ(sql.code, 0);
  EXPECT_EQ(sql.out.substr(0, sql.out.find('\n')), "pd_DC  ca_metanorms  runs  boldness");
  EXPECT_GE(split(sql.out, '\n').size(), 3u) << sql.out;

  const Ran python = run({"python3", examples + "cooperation_by_combination.py", db});
  EXPECT_EQ(python.code, 0);
  EXPECT_EQ(split(python.out, '\n').size(), 4u) << python.out;  // one line per combination
  EXPECT_EQ(python.out.rfind("pd.DC=8 ca.metanorms=0: 2 runs (", 0), 0u) << python.out;

  if (run({"Rscript", "-e", "library(RSQLite)"}).code != 0) {
    std::cout << "the R example is not tried: Rscript or RSQLite is missing\n";
    return;
  }
  const Ran r = run({"Rscript", examples + "cooperation_trajectory.R", db});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind(" cycle runs cooperation\n   300    2 ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n   600    2 "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kivra::testing
