// A sensitivity study of 10 000 points: planning it (the points' values from
// Saltelli's design over eight ranges; the plan recorded and read back with
// runs.tsv's lines; checking the ranges against the options), and its report's Sobol indices of one outcome with their
// bootstrap intervals (1000 resamples), without and with replicates. The
// outcomes are a smooth function of the points plus noise, which costs the
// estimators what a model's outcomes would.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "report/sensitivity_indices.h"
#include "settings/ini_file.h"
#include "study/design_points.h"
#include "study/settings_probe.h"
#include "study/study_plan.h"

namespace {

using namespace kivra;

// Eight ranges a study of this model might sample.
std::vector<study::KeyRange> eight_ranges() {
  std::vector<study::KeyRange> ranges;
  for (const char* text : {"pd.DC=4..12", "pd.CD=-30..-4", "general.mutation=log:0.001..0.1", "ca.metanorms=0..1",
                           "ca.v_vr=0..4", "ca.punishment=1..9", "general.repro_age=10..30", "general.n_cycles=200..2000"})
    ranges.push_back(*study::parse_key_range(text).range);
  return ranges;
}

// 1000 base rows of 8 + 2 points: 10 000 points.
void PlanSensitivityStudyOf10000Points(benchmark::State& state) {
  const std::vector<study::KeyRange> ranges = eight_ranges();
  for (auto _ : state) {
    std::vector<study::Point> points = study::sampled_points({study::DesignKind::sensitivity, 1000}, ranges, 7);
    benchmark::DoNotOptimize(points.data());
  }
  state.counters["points"] = 10000;
}
BENCHMARK(PlanSensitivityStudyOf10000Points)->Unit(benchmark::kMillisecond);

// The plan a study of 10 000 points records, and what a process that joins
// the folder does with it: the plan's text (every point's values), read back,
// its runs numbered and runs.tsv's lines made.
void RecordAndReadThePlanOf10000Points(benchmark::State& state) {
  study::Study st;
  st.design = {study::DesignKind::sensitivity, 1000};
  st.ranges = eight_ranges();
  for (auto _ : state) {
    const std::string text = study::plan_text(study::plan_of(st, 7, '.', "[general]\n", "world"));
    std::string why;
    const std::optional<study::StudyPlan> read = study::parse_plan(text, why);
    const study::RunPlan runs = study::runs_of(*read);
    std::size_t bytes = runs.table_header().size();
    for (std::size_t i = 0; i < runs.runs(); ++i) bytes += runs.table_line(i).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["points"] = 10000;
}
BENCHMARK(RecordAndReadThePlanOf10000Points)->Unit(benchmark::kMillisecond);

// 256 corners and the integers of the five short integer ranges.
void CheckEightRangesAgainstTheOptions(benchmark::State& state) {
  const std::vector<study::KeyRange> ranges = eight_ranges();
  IniFile settings;
  study::SettingsProbe probe(settings, '.');
  for (auto _ : state) benchmark::DoNotOptimize(study::ranges_refusal(ranges, probe));
}
BENCHMARK(CheckEightRangesAgainstTheOptions)->Unit(benchmark::kMillisecond);

// One probe: a point's settings read, applied and checked.
void CheckOnePoint(benchmark::State& state) {
  const std::vector<study::KeyRange> ranges = eight_ranges();
  std::vector<study::SweptKey> keys;
  for (const study::KeyRange& r : ranges) keys.push_back(r.key);
  const std::vector<study::Point> points = study::sampled_points({study::DesignKind::sensitivity, 16}, ranges, 7);
  IniFile settings;
  study::SettingsProbe probe(settings, '.');
  std::size_t p = 0;
  for (auto _ : state) benchmark::DoNotOptimize(probe.refusal(keys, points[p++ % points.size()]));
}
BENCHMARK(CheckOnePoint)->Unit(benchmark::kMicrosecond);

// The indices of one outcome of 10 000 points (1000 base rows of 8 keys) with
// R replicates each (R = the argument): 10 000 R runs.
void IndicesOf10000PointStudy(benchmark::State& state) {
  const int replicates = static_cast<int>(state.range(0));
  const study::UnitPoints points = study::saltelli_unit_points(1000, 8);
  report::SensitivityRuns runs{8, 1000, replicates, {}};
  std::mt19937_64 noise(1);
  std::normal_distribution<double> normal(0, 0.05);
  for (const std::vector<double>& u : points)
    for (int r = 0; r < replicates; ++r)
      runs.outcomes.push_back(0.5 + 0.3 * std::sin(3 * u[0]) * u[1] + 0.1 * u[2] * u[2] + normal(noise));
  for (auto _ : state) benchmark::DoNotOptimize(report::sensitivity_indices(runs, 7));
  state.counters["runs"] = static_cast<double>(runs.outcomes.size());
}
BENCHMARK(IndicesOf10000PointStudy)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
