// kivra-batch --report: the page of a sweep's verified runs, its CSV files
// read back against the charts drawn, and what it shows of folders that hold
// less than a whole sweep.

#include <gtest/gtest.h>

#include <QtCharts/QAreaSeries>
#include <QtCharts/QLineSeries>
#include <cmath>
#include <cstdlib>

#include "csv_rows.h"
#include "drawing/offscreen_drawing.h"
#include "report/chart_picture.h"
#include "report/folder_results.h"
#include "report/report_model.h"
#include "study/run_numbering.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

using Row = std::vector<std::string>;

// A CSV file of the report: its header, then its rows.
std::vector<Row> csv_rows(const fs::path& file) { return csv_rows_of(read_file(file)); }

double number(const std::string& field) { return csv_number(field); }

std::size_t column(const std::vector<Row>& rows, const std::string& name) {
  const Row& header = rows.at(0);
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

// The last field of a run's summary line: its cooperation in the Collective Action game.
double cooperation_of_run(const fs::path& run_dir) {
  const std::string summary = read_file(run_dir / "kivramr.dat");
  const std::string line = summary.substr(summary.find('\n') + 1);
  return std::stod(line.substr(line.rfind('\t') + 1));
}

class SweepReport : public SweepTest {
 protected:
  const Args sweep_ = {"--sweep", "pd.DC=5,7", "--replicates", "3", "--seed", "21", "--jobs", "2"};
};

TEST_F(SweepReport, AFolderWithIncompleteAndDamagedRunsIsReportedOnItsVerifiedRunsAndSaysSo) {
  const std::string study = path("study").string();
  ASSERT_EQ(batch(with(sweep_, {"--out", study, "--report"})).code, 0);
  ASSERT_TRUE(fs::exists(path("study/report.html")));
  // Run 1 as if killed before its end, run 4's detailed table changed by a byte.
  fs::remove(path("study/run_0001/run.done"));
  std::string table = read_file(path("study/run_0004/kivradet.dat"));
  table[table.size() / 2] = table[table.size() / 2] == '1' ? '2' : '1';
  write_file(path("study/run_0004/kivradet.dat"), table);

  const Outcome report = batch({"--report", study});
  EXPECT_EQ(report.code, 0) << report.err;
  EXPECT_NE(report.out.find("report of 4 of 6 runs"), std::string::npos) << report.out;
  EXPECT_NE(report.err.find("run_0001 is not complete"), std::string::npos) << report.err;
  EXPECT_NE(report.err.find("run_0004/kivradet.dat is not what its run wrote"), std::string::npos) << report.err;
  const std::string page = read_file(path("study/report.html"));
  EXPECT_NE(page.find("4 of 6 runs complete and verified"), std::string::npos);
  EXPECT_NE(page.find("the numbers below use only these 4"), std::string::npos);
  EXPECT_NE(page.find("Left out: " + study + "/run_0001 is not complete"), std::string::npos);

  // Each value of pd.DC has its two verified runs, whose own summaries give the mean.
  const std::vector<Row> cooperation = csv_rows(path("study/report/outcome_C_in_CA.csv"));
  ASSERT_EQ(cooperation.size(), 3u);
  EXPECT_EQ(cooperation[0], (Row{"pd.DC", "n", "mean", "sd", "ci95_low", "ci95_high"}));
  const struct {
    const char* dc;
    int runs[2];
  } used[] = {{"5", {0, 2}}, {"7", {3, 5}}};
  for (std::size_t i = 0; i < 2; ++i) {
    const Row& row = cooperation[i + 1];
    EXPECT_EQ(row[0], used[i].dc);
    EXPECT_EQ(row[1], "2");
    const double mean = (cooperation_of_run(path("study/" + study::run_folder_name(used[i].runs[0]))) +
                         cooperation_of_run(path("study/" + study::run_folder_name(used[i].runs[1])))) / 2;
    EXPECT_NEAR(number(row[2]), mean, 1e-12) << "pd.DC=" << used[i].dc;
  }
  // The trajectories count two runs of each value from the first cycle on:
  // the damaged table is not read.
  const std::vector<Row> agents = csv_rows(path("study/report/trajectory_n_agents.csv"));
  const std::size_t n = column(agents, "n");
  std::size_t first_cycles = 0;
  for (const Row& row : agents) {
    if (row[column(agents, "cycle")] != "1") continue;
    EXPECT_EQ(row[n], "2") << "pd.DC=" << row[0];
    ++first_cycles;
  }
  EXPECT_EQ(first_cycles, 2u);

  // The report is part of the sweep's folder: the sweep started again repairs
  // the two runs, and the next report has all six.
  const Outcome again = batch(with(sweep_, {"--out", study, "--report"}));
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_NE(again.out.find("ran 2\tskipped 4"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("report of 6 of 6 runs"), std::string::npos) << again.out;
  EXPECT_EQ(csv_rows(path("study/report/outcome_C_in_CA.csv"))[1][1], "3");
}

// Every chart of the page against its CSV file: the file read back holds the
// very numbers of the series that Qt Charts drew, line by line and point by point.
TEST_F(SweepReport, TheCsvFilesReadBackEqualTheNumbersTheChartsAreDrawnFrom) {
  const std::string study = path("study").string();
  ASSERT_EQ(batch(with(sweep_, {"--sweep", "ca.metanorms=0,1", "--out", study, "--report"})).code, 0);
  const drawing::OffscreenDrawing offscreen(nullptr, batch::make_chart_application);
  batch::FolderRead read = batch::read_folder_results(study, '.');
  ASSERT_TRUE(read.results) << read.message;
  const batch::ReportModel model = batch::report_model(std::move(*read.results));
  const std::vector<const batch::ChartModel*> charts = batch::charts_of(model);
  // Cooperation, CC, DD, four traits, wealth and agents: each against the two
  // keys; then their trajectories.
  ASSERT_EQ(charts.size(), 9u * 2 + 9);
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(path("study/report"))) files += e.path().extension() == ".csv";
  // and the regimes: every run's outcomes, the split of each point's runs,
  // the phase diagram of the two keys.
  EXPECT_EQ(files, charts.size() + 9 + 3) << "a file for each chart, each outcome's table and the regimes";

  for (const batch::ChartModel* chart : charts) {
    SCOPED_TRACE(chart->name);
    const std::vector<Row> rows = csv_rows(path("study/report/" + chart->name + ".csv"));
    ASSERT_FALSE(rows.empty());
    const std::size_t keys = chart->line_keys.size();
    const std::size_t x = column(rows, chart->x_column), mean = column(rows, "mean");
    ASSERT_EQ(x, keys);
    // The band drawn: the confidence interval's edges (an outcome's), or the
    // smoothed mean -/+ the smoothed SD (a trajectory's).
    const std::size_t smoothed = column(rows, "smoothed_mean");
    const std::size_t low = chart->smoothed ? column(rows, "smoothed_minus_sd") : column(rows, "ci95_low");
    const std::size_t high = chart->smoothed ? column(rows, "smoothed_plus_sd") : column(rows, "ci95_high");
    ASSERT_LT(high, rows[0].size());
    const std::size_t per_line = chart->smoothed ? 3 : 2;  // band, (mean at each cycle,) mean drawn thick
    const std::unique_ptr<QChart> drawn = batch::qt_chart_of(*chart);
    const QList<QAbstractSeries*> series = drawn->series();
    ASSERT_EQ(static_cast<std::size_t>(series.size()), per_line * chart->lines.size());
    std::size_t r = 1;
    for (qsizetype s = 0; s < series.size(); s += static_cast<qsizetype>(per_line)) {
      const auto* band = qobject_cast<QAreaSeries*>(series[s]);
      const auto* thin = chart->smoothed ? qobject_cast<QLineSeries*>(series[s + 1]) : nullptr;
      const auto* line = qobject_cast<QLineSeries*>(series[s + static_cast<qsizetype>(per_line) - 1]);
      ASSERT_TRUE(band && line && (thin || !chart->smoothed));
      for (qsizetype p = 0; p < line->count(); ++p, ++r) {
        ASSERT_LT(r, rows.size());
        const Row& row = rows[r];
        // The row names the line's values, as its legend does.
        for (std::size_t k = 0; k < keys; ++k)
          EXPECT_NE(line->name().toStdString().find(chart->line_keys[k] + "=" + row[k]), std::string::npos)
              << line->name().toStdString() << " / " << row[k];
        EXPECT_EQ(number(row[x]), line->at(p).x());
        const double thick = number(row[chart->smoothed ? smoothed : mean]);
        EXPECT_EQ(thick, line->at(p).y());
        if (thin) {
          EXPECT_EQ(number(row[mean]), thin->at(p).y());
        }
        // A band without edges (a single run) is drawn at the line.
        EXPECT_EQ(row[low].empty() ? thick : number(row[low]), band->lowerSeries()->at(p).y());
        EXPECT_EQ(row[high].empty() ? thick : number(row[high]), band->upperSeries()->at(p).y());
      }
    }
    EXPECT_EQ(r, rows.size()) << "rows that no chart draws";
  }
}

// The page gives one line, whatever the number of runs, that opens any run
// in the windows; a folder the shell would split or read otherwise is quoted
// so that the shell gives back its name as it is.
TEST_F(SweepReport, ThePageGivesTheCommandLineThatOpensARunInTheWindows) {
  for (const std::string name : {"plain", "a study's \"runs\" & $HOME"}) {
    const fs::path folder = fs::absolute(path(name)).lexically_normal();
    ASSERT_EQ(batch({"--replicates", "3", "--seed", "4", "--out", folder.string(), "--report"}).code, 0) << name;
    const std::string page = read_file(folder / "report.html");
    const std::string start = "<code>kivra --open-run ", end = " [--cycle C]</code>";
    const std::size_t at = page.find(start);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(page.find(start, at + 1), std::string::npos) << "one line for all the runs";
    const std::size_t word_at = at + start.size();
    std::string word = page.substr(word_at, page.find(end, word_at) - word_at);
    for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&#39;", "'"}, {"&quot;", "\""},
                                    {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
      for (std::size_t i; (i = word.find(entity)) != std::string::npos;) word.replace(i, entity.size(), c);
    if (std::string(name) == "plain") {
      EXPECT_EQ(word, (folder / "run_NNNN").string());
    }
    // What a shell makes of the word is the run's folder.
    const std::string script = "printf %s " + word + " > '" + path("word.txt").string() + "'";
    ASSERT_EQ(std::system(script.c_str()), 0) << script;  // through /bin/sh
    EXPECT_EQ(read_file(path("word.txt")), (folder / "run_NNNN").string()) << word;
    EXPECT_NE(page.find("run NNNN (run_0000 to run_0002)"), std::string::npos);
  }
}

TEST_F(SweepReport, WhatThePageShowsOfReplicatesOnlyOfSingleRunsAndOfAFolderWithNeither) {
  // Replicates of one setting: nothing to draw the outcomes against, a table
  // of them, and the trajectories of the runs.
  const std::string replicates = path("replicates").string();
  ASSERT_EQ(batch({"--replicates", "3", "--seed", "4", "--out", replicates, "--report"}).code, 0);
  std::string page = read_file(path("replicates/report.html"));
  EXPECT_NE(page.find("Swept keys</th><td>none: replicates of one setting"), std::string::npos);
  EXPECT_NE(page.find("No key varies between the runs"), std::string::npos);
  EXPECT_NE(page.find("Trajectories"), std::string::npos);
  EXPECT_FALSE(fs::exists(path("replicates/report/outcome_C_in_CA_by_pd.DC.csv")));
  const std::vector<Row> cooperation = csv_rows(path("replicates/report/outcome_C_in_CA.csv"));
  ASSERT_EQ(cooperation.size(), 2u);
  EXPECT_EQ(cooperation[1][0], "3");
  EXPECT_TRUE(fs::exists(path("replicates/report/trajectory_c_in_CA.csv")));

  // Single runs into one folder: each line of the summary is a run, the
  // parameter that differs between them is the key, and nothing is verified.
  const std::string singles = path("singles").string();
  for (const char* dc : {"5", "5", "7"})
    ASSERT_EQ(batch({"--set", std::string("pd.DC=") + dc, "--set", "general.save_summary=1", "--out", singles}).code, 0);
  const Outcome single = batch({"--report", singles});
  ASSERT_EQ(single.code, 0) << single.err;
  page = read_file(path("singles/report.html"));
  EXPECT_NE(page.find("Report of single runs"), std::string::npos);
  EXPECT_NE(page.find("these runs are not verified"), std::string::npos);
  const std::vector<Row> by_dc = csv_rows(path("singles/report/outcome_C_in_CA_by_DC.csv"));
  ASSERT_EQ(by_dc.size(), 3u);
  EXPECT_EQ(by_dc[1][0] + ":" + by_dc[1][1] + " " + by_dc[2][0] + ":" + by_dc[2][1], "5:2 7:1");

  // A folder with neither a sweep nor a summary: refused, nothing written.
  fs::create_directory(path("empty"));
  const Outcome none = batch({"--report", path("empty").string()});
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("holds neither a sweep (sweep_plan.txt) nor the summary of a run"), std::string::npos)
      << none.err;
  EXPECT_TRUE(fs::is_empty(path("empty")));

  // The CSV folder replaced by a link is not written through.
  fs::remove_all(path("replicates/report"));
  fs::create_directory(path("elsewhere"));
  fs::create_directory_symlink(path("elsewhere"), path("replicates/report"));
  const Outcome linked = batch({"--report", replicates});
  EXPECT_EQ(linked.code, 1);
  EXPECT_NE(linked.err.find("report is a symbolic link"), std::string::npos) << linked.err;
  EXPECT_TRUE(fs::is_empty(path("elsewhere")));
}

}  // namespace
}  // namespace kivra::testing
