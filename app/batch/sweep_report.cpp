#include "app/batch/sweep_report.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "study/folder_files.h"
#include "app/batch/progress_bar.h"
#include "report/chart_csv.h"
#include "report/chart_picture.h"
#include "report/folder_results.h"
#include "report/phase_picture.h"
#include "report/regime_csv.h"
#include "report/report_model.h"
#include "report/report_page.h"
#include "report/strip_picture.h"
#include "app/batch/study_messages.h"
#include "study/run_definition.h"
#include "study/study_folder.h"


namespace kivra::batch {

namespace fs = std::filesystem;

namespace {

// The report's folder of CSV files, made when missing; anything else in its
// place (a file, a symbolic link) is refused rather than written through.
std::string ready_csv_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return folder.string() + ": " + std::strerror(errno);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return folder.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode))
    return folder.string() + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a folder") +
           "; the report's CSV files go into a folder of that name";
  return "";
}

// Removes the CSV files of an earlier report that this one did not write,
// so that the folder holds the data of this page only. Nothing else is touched.
void remove_stale_csv_files(const fs::path& folder, const std::set<std::string>& written) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    struct stat st {};
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0 && !written.count(name) &&
        ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      stale.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : stale) ::unlink((folder / name).c_str());
}

}  // namespace

int write_report(const fs::path& dir, const RegimeChoices& regimes, const BatchEnvironment& env, std::ostream& out,
                 std::ostream& err) {
  std::ostream* progress = env.stderr_is_terminal ? &err : nullptr;
  // In a sweep's folder one report is written at a time, and none while a
  // sweep makes the folder ready or collects it.
  study::FileLock lock;
  std::string plan_text;
  if (study::read_recorded_plan(dir, plan_text).empty()) {
    std::string why;
    if (study::lock_sweep_folder(dir, lock, tell_waiting(err), nullptr, why) == study::FileLock::Result::failed) {
      err << "kivra-batch: " << why << "\n";
      return 1;
    }
  }
  std::optional<ProgressBar> bar;
  FolderRead read = read_folder_results(dir, env.decimal_separator, [&](std::size_t done, std::size_t total) {
    if (!bar) bar.emplace(progress, total, "runs read");
    if (done > 0) bar->step_done();
  }, regimes.measure);
  if (bar) bar->finish();
  if (!read.results) {
    err << "kivra-batch: " << read.message << "\n";
    return read.code;
  }
  for (const std::string& problem : read.results->not_used)
    err << "kivra-batch: left out of the report: " << problem << "\n";
  const ReportModel model = report_model(std::move(*read.results), regimes);

  // Every picture of the page by its name, with what draws it.
  const std::vector<const ChartModel*> charts = charts_of(model);
  std::vector<std::pair<std::string, std::function<std::string()>>> drawings;
  for (const ChartModel* chart : charts) drawings.push_back({chart->name, [chart] { return png_of_chart(*chart); }});
  for (const OutcomeSection& s : model.outcomes)
    for (const StripChart& strip : s.distributions)
      drawings.push_back({strip.name, [&strip] { return png_of_strip(strip); }});
  const Measure& regime = measures()[regimes.measure];
  for (const PhaseChart& phase : model.phases)
    drawings.push_back({phase.name, [&phase, &regime] { return png_of_phase(phase, regime.scale, regime.decimals); }});
  std::map<std::string, std::string> pictures;
  {
    ProgressBar bar(progress, drawings.size(), "charts drawn");
    for (const auto& [name, draw] : drawings) {
      std::string png = draw();
      if (png.empty()) {
        err << "kivra-batch: the chart " << name << " could not be drawn as a PNG picture\n";
        return 1;
      }
      pictures[name] = std::move(png);
      bar.step_done();
    }
    bar.finish();
  }

  const fs::path csv_folder = dir / study::kReportFolder;
  if (std::string why = ready_csv_folder(csv_folder); !why.empty()) {
    err << "kivra-batch: " << why << "\n";
    return 1;
  }
  // Each file is made and written on its own: the trajectories of a large
  // sweep make hundreds of megabytes of text.
  std::set<std::string> written;
  auto write_csv = [&](const std::string& name, const std::string& text) {
    std::string why = write_file_atomically(csv_folder / (name + ".csv"), text);
    written.insert(name + ".csv");
    if (!why.empty()) err << "kivra-batch: " << why << "\n";
    return why.empty();
  };
  for (const ChartModel* chart : charts)
    if (!write_csv(chart->name, csv_of_chart(*chart))) return 1;
  for (const OutcomeSection& s : model.outcomes)
    if (!write_csv(s.table.name, csv_of_table(s.table))) return 1;
  if (!model.outcomes.empty()) {
    std::vector<std::size_t> outcomes;
    for (const OutcomeSection& s : model.outcomes) outcomes.push_back(s.measure);
    if (!write_csv(kRunOutcomesFile, csv_of_run_outcomes(model.results, outcomes, model.regimes))) return 1;
    if (regime_outcome_reported(model) && !write_csv(model.regimes.name, csv_of_regimes(model.regimes))) return 1;
  }
  for (const PhaseChart& phase : model.phases)
    if (!write_csv(phase.name, csv_of_phase(phase))) return 1;
  for (const SensitivityTable& t : model.sensitivity.tables)
    if (!write_csv(t.name, csv_of_sensitivity(model.sensitivity, t))) return 1;
  remove_stale_csv_files(csv_folder, written);
  if (lock.held()) study::remove_leftover_temporaries(csv_folder);  // of a report that was killed

  const std::string page = report_page(model, pictures, dir.string(), study::batch_build());
  const fs::path page_file = dir / study::kReportPage;
  if (std::string why = write_file_atomically(page_file, page); !why.empty()) {
    err << "kivra-batch: " << why << "\n";
    return 1;
  }
  out << "report of " << model.results.verified_runs << " of " << model.results.planned_runs << " runs: "
      << page_file.string() << "\n";
  return 0;
}

}  // namespace kivra::batch
