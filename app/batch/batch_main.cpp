#include "app/batch/batch_main.h"

#include <algorithm>
#include <new>
#include <optional>

#include "app/batch/batch_options.h"
#include "app/batch/fd_output.h"
#include "drawing/offscreen_drawing.h"
#include "app/batch/qt_messages.h"
#include "report/chart_picture.h"
#include "app/batch/sweep_report.h"
#include "app/batch/single_run.h"
#include "app/batch/study_messages.h"
#include "study/summary_collection.h"
#include "app/batch/sweep.h"

namespace kivra::batch {

namespace {

int collect(const std::filesystem::path& dir, const BatchEnvironment& env, std::ostream& out, std::ostream& err) {
  study::Collection c;
  const int code = collect_and_tell(dir, err, env.stderr_is_terminal ? &err : nullptr, c);
  if (code == 2) return 2;
  if (!c.note.empty()) err << "kivra-batch: " << c.note << "\n";
  if (!c.summary_failure.empty()) {
    err << "kivra-batch: verified " << c.verified << " of " << c.runs
        << " runs, but their summary could not be written: " << c.summary_failure << "\n";
    return 1;
  }
  out << "collected " << c.verified << " of " << c.runs << " runs";
  if (c.max_replicates > 0) out << "\t" << reached_max_text(c.reached_max, c.max_replicates);
  out << "\n";
  return code;
}

int run_batch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const BatchEnvironment& env) {
  ParsedOptions parsed = parse_batch_options(args, out, err);
  if (!parsed.options) return parsed.exit_code;
  const BatchOptions& options = *parsed.options;
  std::optional<drawing::OffscreenDrawing> chart_drawing;  // until every run has ended and the report is drawn
  if (options.study.chart || options.report || options.report_of) chart_drawing.emplace(batch_qt_messages, make_chart_application);
  if (options.report_of) return write_report(*options.report_of, options.regimes, env, out, err);
  if (options.collect) {
    const int code = collect(*options.collect, env, out, err);
    if (!options.report || code == 2) return code;
    return std::max(code, write_report(*options.collect, options.regimes, env, out, err));
  }

  // One run writes its tables straight into --out; a sweep's runs (swept,
  // replicated or sharded, whatever their number) get a folder each.
  // A plan of more runs than anyone could wait for is refused before
  // anything is planned (its count could overflow).
  constexpr std::size_t kMostRuns = 1000000;
  std::size_t runs = static_cast<std::size_t>(options.study.replicates);
  for (const study::KeySweep& s : options.study.sweeps) runs = std::min(runs * s.values.size(), kMostRuns + 1);
  if (runs > kMostRuns) {
    err << "kivra-batch: the sweeps times the replicates make more than " << kMostRuns << " runs\n";
    return 2;
  }
  if (options.resume) return resume_run(options, env, out, err);
  const int code = options.is_sweep() ? run_sweep(options, env, out, err) : single_run(options, env, out, err);
  // A refused command wrote nothing to report on; a run that failed leaves
  // the others, which the report shows, naming the one left out.
  if (!options.report || code == 2) return code;
  const int reported = write_report(options.out, options.regimes, env, out, err);
  return code != 0 ? code : reported;
}

}  // namespace

int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const BatchEnvironment& env) {
  int code;
  try {
    code = run_batch(args, out, err, env);
  } catch (const std::bad_alloc&) {
    err << "kivra-batch: out of memory\n";
    code = 1;
  }
  // Lines that never reached standard output are a failure, not a success,
  // unless their reader went away: it had read what it wanted.
  if (const std::string why = output_failure(out); !why.empty()) {
    if (!reader_went_away(out)) {
      err << "kivra-batch: standard output: " << why << "\n";
      if (code == 0) code = 1;
    } else if (!reader_going_away_told(out)) {
      err << "kivra-batch: standard output was closed before kivra-batch had written all its lines\n";
    }
  }
  return code;
}

}  // namespace kivra::batch
