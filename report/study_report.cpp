#include "report/study_report.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "engine/atomic_file.h"
#include "report/chart_csv.h"
#include "report/chart_picture.h"
#include "report/folder_results.h"
#include "report/phase_picture.h"
#include "report/regime_csv.h"
#include "report/report_model.h"
#include "report/report_page.h"
#include "report/sensitivity_section.h"
#include "report/until_sure_csv.h"
#include "report/strip_picture.h"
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

WrittenReport failed(const std::string& why) {
  WrittenReport r;
  r.result = WrittenReport::Result::failed;
  r.why = why;
  return r;
}

}  // namespace

WrittenReport write_study_report(const fs::path& dir, const RegimeChoices& regimes, char decimal_separator,
                                 const std::string& producer, const ReportSteps& steps) {
  // In a study's folder one report is written at a time, and none while a
  // study makes the folder ready or collects it.
  study::FileLock lock;
  std::string plan_text;
  if (study::read_recorded_plan(dir, plan_text).empty()) {
    std::string why;
    if (study::lock_sweep_folder(dir, lock, steps.waiting, nullptr, why) == study::FileLock::Result::failed)
      return failed(why);
  }
  FolderRead read = read_folder_results(dir, decimal_separator, steps.runs_read, regimes.measure);
  if (!read.results) {
    WrittenReport r = failed(read.message);
    if (read.code == 2) r.result = WrittenReport::Result::nothing_to_report;
    return r;
  }
  WrittenReport written;
  written.left_out = read.results->not_used;
  auto fail = [&written](const std::string& why) {
    written.result = WrittenReport::Result::failed;
    written.why = why;
    return written;
  };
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
  if (steps.charts_drawn) steps.charts_drawn(0, drawings.size());
  for (const auto& [name, draw] : drawings) {
    std::string png = draw();
    if (png.empty()) return fail("the chart " + name + " could not be drawn as a PNG picture");
    pictures[name] = std::move(png);
    if (steps.charts_drawn) steps.charts_drawn(pictures.size(), drawings.size());
  }

  written.csv_folder = dir / study::kReportFolder;
  if (std::string why = ready_csv_folder(written.csv_folder); !why.empty()) return fail(why);
  // Each file is made and written on its own: the trajectories of a large
  // study make hundreds of megabytes of text.
  std::set<std::string> names;
  std::string why;
  auto write_csv = [&](const std::string& name, const std::string& text) {
    why = write_file_atomically(written.csv_folder / (name + ".csv"), text);
    names.insert(name + ".csv");
    return why.empty();
  };
  for (const ChartModel* chart : charts)
    if (!write_csv(chart->name, csv_of_chart(*chart))) return fail(why);
  for (const OutcomeSection& s : model.outcomes)
    if (!write_csv(s.table.name, csv_of_table(s.table))) return fail(why);
  if (!model.outcomes.empty()) {
    std::vector<std::size_t> outcomes;
    for (const OutcomeSection& s : model.outcomes) outcomes.push_back(s.measure);
    if (!write_csv(kRunOutcomesFile, csv_of_run_outcomes(model.results, outcomes, model.regimes))) return fail(why);
    if (regime_outcome_reported(model) && !write_csv(model.regimes.name, csv_of_regimes(model.regimes)))
      return fail(why);
  }
  for (const PhaseChart& phase : model.phases)
    if (!write_csv(phase.name, csv_of_phase(phase))) return fail(why);
  if (const std::string csv = csv_of_until_sure(model.results); !csv.empty() && !write_csv(kUntilSureFile, csv))
    return fail(why);
  for (const SensitivityTable& t : model.sensitivity.tables)
    if (!write_csv(t.name, csv_of_sensitivity(model.sensitivity, t))) return fail(why);
  remove_stale_csv_files(written.csv_folder, names);
  if (lock.held()) study::remove_leftover_temporaries(written.csv_folder);  // of a report that was killed

  const std::string page = report_page(model, pictures, dir.string(), producer);
  written.page = dir / study::kReportPage;
  if (std::string failure = write_file_atomically(written.page, page); !failure.empty()) return fail(failure);
  written.verified_runs = model.results.verified_runs;
  written.planned_runs = model.results.planned_runs;
  return written;
}

}  // namespace kivra::batch
