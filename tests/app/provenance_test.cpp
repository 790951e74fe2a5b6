// Which build made a result: the plan, each run.done, a single run's
// run.record, the report and the database name the build that planned the
// study, ran each run and collected it; and a build of another results
// version may not add runs to a study, resume one of its runs or collect it.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/build_identity.h"
#include "sqlite_shell.h"
#include "study/run_definition.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

class Provenance : public SweepTest {
 protected:
  const Args sweep_ = {"--sweep", "pd.DC=5,6", "--seed", "4", "--cycles", "20"};

  fs::path make_study(Args more = {}) {
    const fs::path out = path("study");
    const Outcome o = batch(with(with(sweep_, more), {"--out", out.string()}));
    EXPECT_EQ(o.code, 0) << o.err;
    return out;
  }

  // Replaces the first line that begins with `head` in a file.
  static void replace_line(const fs::path& file, const std::string& head, const std::string& line) {
    std::string text = read_file(file);
    const auto at = text.find(head);
    ASSERT_NE(at, std::string::npos) << head << " in " << file;
    text.replace(at, text.find('\n', at) - at, line);
    write_file(file, text);
  }

  // The report's CSV of every run: its run and build columns, "RUN BUILD" a line.
  static std::string builds_in_report(const fs::path& dir) {
    std::istringstream csv(read_file(dir / "report" / "run_outcomes.csv"));
    std::string header, line, builds;
    std::getline(csv, header);
    if (header.substr(header.rfind(',') + 1) != "build") return "no build column: " + header;
    const std::size_t run_column = std::count(header.begin(), header.begin() + header.find(",run,"), ',') + 1;
    while (std::getline(csv, line)) {
      // The build is quoted (it holds commas) and comes last.
      const std::size_t quote = line.find('"');
      std::istringstream fields(line.substr(0, quote));
      std::string run;
      for (std::size_t i = 0; i <= run_column; ++i) std::getline(fields, run, ',');
      builds += run + " " + line.substr(quote + 1, line.size() - quote - 2) + "\n";
    }
    return builds;
  }

  static std::string line_of(const std::string& text, const std::string& head) {
    const auto at = text.find("\n" + head);
    if (at == std::string::npos) return "";
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  }
};

// The identity a build of another commit, and of the given results version, has.
std::string another_build(int results_version) {
  BuildIdentity other = build_identity();
  other.commit = "0123456789abcdef0123456789abcdef01234567";
  other.modified = false;
  other.results_version = results_version;
  return build_identity_line("kivra-batch", other);
}

TEST_F(Provenance, ThePlanEachRunTheReportAndTheDatabaseNameTheBuildThatMadeThem) {
  const fs::path dir = make_study({"--report"});
  const std::string build = study::batch_build();

  // The line carries what --version prints: the version, the results
  // version, the commit, the compiler and the build type.
  const Outcome version = batch_as_given({"--version"});
  ASSERT_EQ(version.code, 0);
  std::istringstream lines(version.out);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(build.rfind(first + ", ", 0), 0u) << build;
  for (std::string line; std::getline(lines, line);) {
    // "compiler GNU 12.2.0" and "build Release" give their values; the other lines are there as they are.
    const bool named_apart = line.rfind("compiler ", 0) == 0 || line.rfind("build ", 0) == 0;
    const std::string value = named_apart ? line.substr(line.find(' ') + 1) : line;
    EXPECT_NE(build.find(value), std::string::npos) << "\"" << line << "\" is not in " << build;
  }

  const std::string plan = read_file(dir / "sweep_plan.txt");
  EXPECT_EQ(line_of(plan, "build: "), "build: " + build);
  EXPECT_EQ(line_of(plan, "results version: "), "results version: " + std::to_string(kResultsVersion));
  for (const char* run : {"run_0000", "run_0001"})
    EXPECT_EQ(line_of(read_file(dir / run / "run.done"), "build\t"), "build\t" + build) << run;

  EXPECT_EQ(builds_in_report(dir), "0 " + build + "\n1 " + build + "\n");
  const std::string page = read_file(dir / "report.html");
  EXPECT_NE(page.find("2 runs ran by <code>"), std::string::npos);
  EXPECT_EQ(page.find("another build"), std::string::npos) << "one build made it all";

  const fs::path db = dir / "study.sqlite";
  EXPECT_EQ(shell(db, "SELECT DISTINCT build FROM runs"), build + "\n");
  EXPECT_EQ(shell(db, "SELECT written_by FROM schema_version"), build + "\n");
  EXPECT_EQ(shell(db, "SELECT value FROM plan WHERE name = 'results version'"),
            std::to_string(kResultsVersion) + "\n");

  // A single run that keeps a folder of its own records it too.
  const Outcome single = batch({"--seed", "3", "--cycles", "20", "--out", path("single").string()});
  ASSERT_EQ(single.code, 0) << single.err;
  EXPECT_EQ(line_of(read_file(path("single") / "run.record"), "build\t"), "build\t" + build);
}

TEST_F(Provenance, ARunOfAnotherBuildIsNamedInTheReportAndTheDatabase) {
  const fs::path dir = make_study();
  const std::string other = another_build(kResultsVersion);
  replace_line(dir / "run_0001" / "run.done", "build\t", "build\t" + other);

  const Outcome collected = batch({"--collect", dir.string(), "--report"});
  ASSERT_EQ(collected.code, 0) << collected.err;
  EXPECT_EQ(builds_in_report(dir), "0 " + study::batch_build() + "\n1 " + other + "\n");
  const std::string page = read_file(dir / "report.html");
  EXPECT_NE(page.find("Runs of the study were run by another build than the one that planned it"), std::string::npos);
  EXPECT_NE(page.find("1 run ran by <code>" + other), std::string::npos);
  EXPECT_EQ(shell(dir / "study.sqlite", "SELECT run, build FROM runs ORDER BY run"),
            "0|" + study::batch_build() + "\n1|" + other + "\n");
}

TEST_F(Provenance, ABuildOfAnotherResultsVersionIsRefusedAndAnotherCommitIsNoted) {
  const fs::path dir = make_study();
  const fs::path plan = dir / "sweep_plan.txt";
  const std::string original = read_file(plan);
  const Args restart = with(sweep_, {"--out", dir.string()});
  const Args collect = {"--collect", dir.string()};
  const Args resume = {"--resume", (dir / "run_0000").string()};

  // Planned by a build whose runs come out otherwise: nothing is done, and
  // both builds are named.
  const std::string otherwise = another_build(kResultsVersion + 1);
  replace_line(plan, "build: ", "build: " + otherwise);
  replace_line(plan, "results version: ", "results version: " + std::to_string(kResultsVersion + 1));
  const auto before = tree_of(dir);
  for (const Args& command : {restart, collect, resume}) {
    SCOPED_TRACE(command[0]);
    const Outcome o = command[0] == "--resume" ? batch_as_given(command) : batch(command);
    EXPECT_EQ(o.code, 2) << o.err;
    EXPECT_NE(o.err.find("planned by " + otherwise + "; this is " + study::batch_build() + ", whose runs come out "
                                                                                            "differently"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("nothing was changed"), std::string::npos) << o.err;
    EXPECT_TRUE(tree_of(dir) == before) << "nothing was changed";
  }

  // Another commit of the same results version goes on, and says so.
  write_file(plan, original);
  const std::string same = another_build(kResultsVersion);
  replace_line(plan, "build: ", "build: " + same);
  for (const Args& command : {restart, collect}) {
    SCOPED_TRACE(command[0]);
    const Outcome o = batch(command);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find("planned by " + same + "; this is " + study::batch_build() + ", of the same results version"),
              std::string::npos)
        << o.err;
  }

  // A folder planned before results versions were recorded goes on as it did.
  write_file(plan, original);
  replace_line(plan, "build: ", "build: kivra-batch 1.0");
  std::string text = read_file(plan);
  text.erase(text.find("results version: "), text.find('\n', text.find("results version: ")) + 1 -
                                                 text.find("results version: "));
  write_file(plan, text);
  const Outcome earlier = batch(restart);
  EXPECT_EQ(earlier.code, 0) << earlier.err;
  EXPECT_NE(earlier.err.find("was planned by kivra-batch 1.0, which recorded no results version; the study goes on as "
                             "before"),
            std::string::npos)
      << earlier.err;
}

}  // namespace
}  // namespace kivra::testing
