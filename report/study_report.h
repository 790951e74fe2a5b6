#pragma once
// Writes the report of a folder: DIR/report.html with the CSV files of its
// charts and tables in DIR/report/. Of a study it uses only the runs that
// pass the collection's check, and says which it left out and why. It
// prints nothing: waits and progress are told to callbacks, and what became
// of the report is returned.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "report/regime_choices.h"
#include "study/folder_files.h"

namespace kivra::batch {

struct ReportSteps {
  study::WaitingForLock waiting;  // another process holds the study folder's lock
  // `done` of `total` runs read, then charts drawn; told with done == 0 first.
  std::function<void(std::size_t done, std::size_t total)> runs_read, charts_drawn;
};

struct WrittenReport {
  enum class Result {
    written,
    nothing_to_report,  // the folder holds no study and no run (`why`)
    failed,             // a file could not be read or written (`why` names it)
  } result = Result::written;
  std::string why;
  std::vector<std::string> left_out;  // runs left out of the report, each with its reason
  std::filesystem::path page;         // DIR/report.html
  std::filesystem::path csv_folder;   // DIR/report
  std::size_t verified_runs = 0, planned_runs = 0;
};

// `producer` names the build on the page (its identity line, "kivra-batch 1.1, results version 1, …"). Charts are
// drawn with Qt: an application object (or an OffscreenDrawing) must be alive.
WrittenReport write_study_report(const std::filesystem::path& dir, const RegimeChoices& regimes, char decimal_separator,
                                 const std::string& producer, const ReportSteps& steps);

}  // namespace kivra::batch
