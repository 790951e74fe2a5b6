#pragma once
// --report: the report of a folder, DIR/report.html with the CSV files of its
// charts and tables in DIR/report/. Of a sweep it uses only the runs that
// pass --collect's check, and says which it left out and why.

#include <filesystem>
#include <ostream>

#include "app/batch/batch_main.h"
#include "report/regime_choices.h"

namespace kivra::batch {

// Exit codes: 0 the report was written (whatever runs it had to leave out,
// which are named on err); 2 the folder holds no sweep and no run; 1 a file
// could not be read or written. An OffscreenDrawing made by make_chart_application must be alive.
int write_report(const std::filesystem::path& dir, const RegimeChoices& regimes, const BatchEnvironment& env,
                 std::ostream& out, std::ostream& err);

}  // namespace kivra::batch
