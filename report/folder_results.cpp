/*
 * Reads the results of a report from a folder, by one of two paths. read_folder_results checks
 * that the path is a folder and looks for a recorded plan. With a plan it goes to read_sweep,
 * which builds keys and combinations from the plan and verifies each run (or reuses the checks of
 * replicates until sure). It then parses each run's summary line into outcomes and reads the
 * combination's detailed tables together through add_detailed_tables. Without a plan it goes to
 * read_single_runs, which takes each summary line as a run and makes keys of the parameter columns
 * whose values differ. The with_trajectories count is threaded through every add_detailed_tables
 * call of one read, so only the first kMostTrajectories combinations with tables keep
 * trajectories.
 */
#include "report/folder_results.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "study/folder_files.h"
#include "report/detailed_tables.h"
#include "report/trajectory_charts.h"
#include "study/run_folder.h"
#include "study/run_numbering.h"
#include "study/run_preparation.h"
#include "study/settings_snapshot.h"
#include "study/study_folder.h"
#include "study/text_fields.h"
#include "study/until_sure_runs.h"
#include "engine/detailed_table.h"
#include "engine/run_summary.h"

namespace kivra::batch {

namespace fs = std::filesystem;

namespace {

// 1 << 30 is 1073741824: the limit handed to study::read_plain_file when reading a folder's
// summary.
constexpr std::size_t kLargestSummary = std::size_t{1} << 30;

std::vector<std::string> summary_columns() {
  // Drops the header's last character, its line end, before splitting at tabs, the same way a
  // run's summary line is split.
  const std::string header = run_summary_header();
  return study::split_text(header.substr(0, header.size() - 1), '\t');
}

std::size_t column_index(const std::vector<std::string>& columns, const std::string& name) {
  // A name that is absent gives columns.size(), one past the last index, so callers test the index
  // against the fields they hold.
  return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
}

// The outcomes in the fields of a summary line (without its line end).
RunOutcomes outcomes_of(const std::vector<std::string>& fields, char decimal_separator) {
  // Built once, on the first call, and shared by every later call.
  static const std::vector<std::string> columns = summary_columns();
  RunOutcomes o;
  for (std::size_t m = 0; m < kMeasureCount; ++m) {
    const std::size_t at = column_index(columns, measures()[m].summary_column);
    // A field that is missing from a short line gives the measure kNoNumber rather than failing
    // the run.
    o[m] = at < fields.size() ? table_number(fields[at], decimal_separator) : kNoNumber;
  }
  return o;
}

std::size_t cycles_run(const std::vector<std::string>& fields) {
  // The column's place is looked up once, on the first call.
  static const std::size_t at = column_index(summary_columns(), "n_cycles");
  // An unreadable field reads as NaN, and std::max(0.0, NaN) returns 0.0, so it counts as unknown;
  // "-3" also gives 0, and "1500" gives 1500.
  return at < fields.size() ? static_cast<std::size_t>(std::max(0.0, table_number(fields[at], '.'))) : 0;
}

// Reads the detailed tables of a combination's verified runs in step: the
// trajectories (kept only while fewer combinations than the page draws have
// theirs) and each run's number of agents at its end. "" or why the tables
// could not be read.
// With the cycles each run lasted (0: unknown), its trend too.
std::string add_detailed_tables(const std::vector<fs::path>& files, char decimal_separator, ReportCombination& c,
                                std::vector<RunOutcomes>& runs, FolderResults& r, std::size_t& with_trajectories,
                                const std::vector<std::size_t>& cycles = {}) {
  // The trend request is passed on only when cycles were given, so read_single_runs' call for a
  // folder of several runs asks for no trend.
  const TrendWanted trend{r.trend_measure, cycles};
  // Once kMostTrajectories combinations have tables, later ones pass null and only the tables'
  // last rows are read.
  const TablesRead tables =
      read_tables_in_step(files, decimal_separator, with_trajectories < kMostTrajectories ? &c.trajectory : nullptr,
                          cycles.empty() ? nullptr : &trend);
  // On failure, neither the combination nor the runs are touched.
  if (!tables.failure.empty()) return tables.failure;
  c.last_fifth_change = tables.last_fifth_change;
  // Pads with kNoNumber so there is one entry per run, even when no trend was read and the tables
  // gave an empty list.
  c.last_fifth_change.resize(runs.size(), kNoNumber);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!tables.read[i]) continue;
    // files[i] and runs[i] are the same run, so the table's last row replaces the summary's number
    // of agents for that run only.
    runs[i][kAgentsMeasure] = tables.agents_at_end[i];
    ++c.with_details;
  }
  // Collected across every combination of the folder, so a measure counts as soon as any table
  // fills it.
  for (std::size_t m = 0; m < kMeasureCount; ++m) r.in_details[m] = r.in_details[m] || tables.filled[m];
  // A combination counts once, whatever the number of its tables that were read.
  with_trajectories += c.with_details > 0;
  return "";
}

void note_outcomes(FolderResults& r, const RunOutcomes& o) {
  for (std::size_t m = 0; m < kMeasureCount; ++m)
    if (!std::isnan(o[m]) && measures()[m].summary_column[0] != '\0') r.in_summary[m] = true;
}

// Case-insensitive comparison, so "Delay" matches "delay".
bool same_key(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// Window and pacing keys change nothing in a run without windows, and every
// run of a sweep writes its summary line whatever the file says.
bool changes_results(const SettingValue& v) {
  static const char* kNoEffect[] = {"delay",     "show_world", "once_a_cycle", "show_history",
                                    "show_news", "play_sound", "save_summary"};
  // True only when the key matches none of the names above.
  return std::none_of(std::begin(kNoEffect), std::end(kNoEffect), [&](const char* k) { return same_key(v.key, k); });
}

// The settings of the plan's runs that differ from a new program's defaults,
// without the swept keys; and the number of cycles a run is given.
void read_plan_settings(const study::StudyPlan& plan, FolderResults& r, int32_t& cycles) {
  study::SettingsSnapshot settings;
  // When the recorded settings cannot be held, the note is the only result: cycles stays as it was
  // and no changed setting is listed.
  if (std::string why = settings.hold(plan.settings_text, "the settings the plan records"); !why.empty()) {
    r.notes.push_back(why);
    return;
  }
  study::Study study;
  study.sets = plan.sets;
  study.cycles = plan.cycles;
  // Prepares a run as the plan would, from its sets, cycles, first seed and recorded settings, so
  // the parameters below are those a run actually got.
  const study::PreparedRun prepared =
      study::prepare_run(study, {{}, plan.first_seed, {}, true}, settings.source(), plan.decimal_separator);
  if (prepared.refusal) {
    r.notes.push_back("the settings the plan records cannot be applied again: " + *prepared.refusal);
    return;
  }
  cycles = prepared.sim->params.n_cycles;
  const std::vector<SettingValue> now = setting_values(prepared.sim->params);
  const std::vector<SettingValue> defaults = setting_values(TSimParams());
  // Pairs the two lists by position, both built by setting_values, stopping at the shorter one.
  for (std::size_t i = 0; i < now.size() && i < defaults.size(); ++i) {
    const SettingValue& v = now[i];
    // A key counts as swept when a grid sweep or a sampled range names the same section and key,
    // ignoring case.
    const bool swept = std::any_of(plan.sweeps.begin(), plan.sweeps.end(), [&](const study::KeySweep& s) {
      return same_key(s.section, v.section.c_str()) && same_key(s.key, v.key.c_str());
    }) || std::any_of(plan.ranges.begin(), plan.ranges.end(), [&](const study::KeyRange& k) {
      return same_key(k.key.section, v.section.c_str()) && same_key(k.key.key, v.key.c_str());
    });
    if (v.value != defaults[i].value && changes_results(v) && !swept) r.changed.push_back(v);
  }
}

// The cycles a run of the combination is given: a swept number of cycles, or the plan's.
int64_t cycles_of(const std::vector<study::KeySetting>& swept, int32_t planned) {
  for (const study::KeySetting& k : swept)
    if (same_key(k.section, "general") && same_key(k.key, "n_cycles")) return std::atoll(k.value.c_str());
  return planned;
}

// The keys of a sampled design, each with every value its points drew in
// increasing order, and each point's place among them.
void add_sampled_keys(const study::StudyPlan& plan, FolderResults& r) {
  r.combinations.resize(plan.points.size());
  for (ReportCombination& c : r.combinations) c.value.resize(plan.ranges.size());
  for (std::size_t k = 0; k < plan.ranges.size(); ++k) {
    std::vector<std::pair<double, std::string>> drawn;
    // Each drawn value is paired with its number, so the sort orders by number first and then by
    // text.
    for (const study::Point& p : plan.points) drawn.emplace_back(std::strtod(p[k].c_str(), nullptr), p[k]);
    std::sort(drawn.begin(), drawn.end());
    // Only pairs equal in both parts are merged, so "0.5" and "0.50" stay two values.
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    ReportKey key{plan.ranges[k].key.name(), {}, plan.ranges[k]};
    for (const auto& d : drawn) key.values.push_back(d.second);
    for (std::size_t p = 0; p < plan.points.size(); ++p) {
      const std::pair<double, std::string> value(std::strtod(plan.points[p][k].c_str(), nullptr), plan.points[p][k]);
      // The pair is always present in the deduplicated list, so lower_bound gives its exact index:
      // drawn texts "2", "0.5", "2" give values "0.5", "2" and places 1, 0, 1.
      r.combinations[p].value[k] = static_cast<std::size_t>(std::lower_bound(drawn.begin(), drawn.end(), value) -
                                                            drawn.begin());
    }
    r.keys.push_back(std::move(key));
  }
}

FolderRead read_sweep(const fs::path& dir, const study::StudyPlan& plan, const ReadProgress& progress,
                      std::size_t trend_measure) {
  FolderResults r;
  r.trend_measure = trend_measure;
  r.plan = plan;
  r.seed = plan.first_seed;
  const study::RunPlan runs = study::runs_of(plan);
  for (const study::KeySweep& s : plan.sweeps) r.keys.push_back({s.section + "." + s.key, s.values});
  r.sampled = plan.design.kind != study::DesignKind::grid;
  if (r.sampled) add_sampled_keys(plan, r);
  // For a sampled design this keeps the values add_sampled_keys already set on the existing
  // combinations.
  r.combinations.resize(runs.combinations());
  // Runs are laid out in blocks of this size, one block per combination: combination c's runs
  // start at index c * replicates.
  const std::size_t replicates = static_cast<std::size_t>(runs.replication().block);
  // Of replicates until sure, each point's runs as far as its rounds went:
  // those are the study's, verified once here.
  std::optional<study::NeededRuns> needed;
  if (plan.until_sure) {
    // Every run is verified here, once; the loop below reuses these checks through checked_run
    // instead of verifying again.
    needed = study::needed_runs(plan, [&](std::size_t i, std::string& line) {
      return study::verify_run(dir / study::run_folder_name(i), i, runs.run(i).seed, &line);
    });
    r.until_sure = needed->standing;
  }
  const auto runs_of_point = [&](std::size_t c) {
    return needed ? static_cast<std::size_t>(needed->standing.points[c].replicates) : replicates;
  };
  for (std::size_t c = 0; c < runs.combinations(); ++c) r.combinations[c].planned = runs_of_point(c);
  // Decodes the combination's index as a mixed-radix number: with keys of 3 and 2 values, c = 4
  // gives 4 % 2 = 0, then 2 % 3 = 2, so the values (2, 0).
  for (std::size_t c = 0; c < runs.combinations() && !r.sampled; ++c) {
    ReportCombination& combination = r.combinations[c];
    // The first sweep outermost: the last key's value changes fastest.
    combination.value.resize(r.keys.size());
    std::size_t rest = c;
    for (std::size_t k = r.keys.size(); k-- > 0;) {
      combination.value[k] = rest % r.keys[k].values.size();
      rest /= r.keys[k].values.size();
    }
  }
  r.planned_runs = needed ? needed->runs.size() : runs.runs();
  read_plan_settings(plan, r, r.cycles);
  // A runs table that disagrees with the plan is noted, but reading goes on.
  if (const std::string difference = study::runs_table_difference(dir, runs); !difference.empty())
    r.notes.push_back((dir / study::kRunsTableFile).string() + " does not list the plan's runs: " + difference);

  // Combination by combination: its runs verified, then their detailed
  // tables read together.
  std::size_t read = 0;
  if (progress) progress(read, r.planned_runs);
  std::size_t with_trajectories = 0;
  for (std::size_t combination = 0; combination < runs.combinations(); ++combination) {
    ReportCombination& c = r.combinations[combination];
    std::vector<RunOutcomes> outcomes;
    std::vector<fs::path> tables;
    std::vector<std::size_t> cycles;
    // Only the first c.planned runs of the block are read, fewer than the block when the rounds of
    // replicates until sure stopped early.
    for (std::size_t i = combination * replicates; i < combination * replicates + c.planned; ++i) {
      const study::PlannedRun run = runs.run(i);
      const fs::path run_dir = dir / study::run_folder_name(i);
      std::string line;
      const study::CheckedRun* seen = needed ? study::checked_run(*needed, i) : nullptr;
      const study::RunCheck check = seen ? seen->check : study::verify_run(run_dir, i, run.seed, &line);
      // The line recorded by the earlier check replaces what verify_run would have read.
      if (seen) line = seen->summary_line;
      if (progress) progress(++read, r.planned_runs);
      // A run that is not done is listed with its reason, and gives neither outcomes nor a table.
      if (check.state != study::RunCheck::done) {
        r.not_used.push_back(check.problem);
        continue;
      }
      r.builds.push_back({i, run.seed, check.build});
      const std::vector<std::string> fields = study::split_text(line.substr(0, line.size() - 1), '\t');
      outcomes.push_back(outcomes_of(fields, plan.decimal_separator));
      tables.push_back(run_dir / kDetailedTableName);
      cycles.push_back(cycles_run(fields));
      c.run_numbers.push_back(i);
      ++r.verified_runs;
      // This is counted only when the plan's cycles are known; a swept n_cycles takes the place of
      // the plan's number.
      if (r.cycles > 0 && static_cast<int64_t>(cycles_run(fields)) < cycles_of(run.swept, r.cycles)) ++r.ended_early;
    }
    // A table failure ends the whole read with code 1, dropping everything read so far.
    if (std::string why =
            add_detailed_tables(tables, plan.decimal_separator, c, outcomes, r, with_trajectories, cycles);
        !why.empty())
      return {1, why, std::nullopt};
    // This runs after add_detailed_tables, so the number of agents noted is the one taken from the
    // tables.
    for (const RunOutcomes& o : outcomes) note_outcomes(r, o);
    c.runs = std::move(outcomes);
  }
  return {0, "", std::move(r)};
}

// The columns of the summary that hold a run's parameters (all before the
// statistics, but the cycles the run lasted).
bool is_parameter_column(const std::string& name) {
  static const std::vector<std::string> columns = summary_columns();
  const std::size_t at = column_index(columns, name);
  // A name that is absent gets an index past "av_wealt" and is refused, and the first column is
  // never a parameter.
  return at > 0 && at < column_index(columns, "av_wealt") && name != "n_cycles";
}

// A folder of single runs: each line of its summary is a run; the parameter
// columns whose values differ between lines are the keys.
FolderRead read_single_runs(const fs::path& dir, char decimal_separator, std::size_t trend_measure) {
  const fs::path file = dir / kRunSummaryName;
  std::string text;
  // A missing summary means the folder holds neither kind of results (code 2); any other read
  // error gives code 1.
  if (std::string why = study::read_plain_file(file, text, kLargestSummary); !why.empty()) {
    if (study::is_missing(why))
      return {2,
              dir.string() + " holds neither a sweep (" + study::kPlanFile + ") nor the summary of a run (" +
                  kRunSummaryName + "); --report reads the folder of a sweep or of single runs",
              std::nullopt};
    return {1, file.string() + ": " + why, std::nullopt};
  }
  const std::string header = run_summary_header();
  if (text.compare(0, header.size(), header) != 0)
    return {1, file.string() + " does not begin with the summary table's header", std::nullopt};
  const std::vector<std::string> columns = summary_columns();
  FolderResults r;
  r.sweep = false;
  r.trend_measure = trend_measure;
  r.notes.push_back("This folder holds single runs and no sweep plan: each line of its " +
                    std::string(kRunSummaryName) +
                    " is a run. A single run keeps no record of its files, so these runs are not verified.");

  std::vector<std::vector<std::string>> lines;
  std::vector<std::size_t> line_numbers;
  const std::vector<std::string> texts = study::split_text(text.substr(header.size()), '\n');
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Splitting text that ends with a line end leaves one empty piece, which is not a line.
    if (i + 1 == texts.size() && texts[i].empty()) break;  // after the last line end
    std::vector<std::string> fields = study::split_text(texts[i], '\t');
    if (fields.size() != columns.size()) {
      r.not_used.push_back(file.string() + ": line " + std::to_string(i + 2) + " has " +
                           std::to_string(fields.size()) + " fields, not " + std::to_string(columns.size()));
      continue;
    }
    lines.push_back(std::move(fields));
    // The run's number is its data line, counting from 1: the first line after the header is run
    // 1.
    line_numbers.push_back(i + 1);
  }
  // Lines with the wrong field count still count as planned, so planned_runs = verified + not
  // used.
  r.planned_runs = lines.size() + r.not_used.size();
  // The mutation rate always has three decimals: the character before them
  // is the separator the runs wrote.
  const std::size_t mutation = column_index(columns, "mutation");
  // Only the first line is looked at: "0,005" gives ','; a field shorter than five characters
  // leaves the caller's separator.
  if (!lines.empty() && lines[0][mutation].size() >= 5) decimal_separator = lines[0][mutation][lines[0][mutation].size() - 4];

  std::vector<std::size_t> key_columns;
  for (std::size_t col = 0; col < columns.size(); ++col) {
    // Without lines there are no keys and no shared parameters.
    if (!is_parameter_column(columns[col]) || lines.empty()) continue;
    std::vector<std::string> values;
    for (const auto& l : lines)
      if (std::find(values.begin(), values.end(), l[col]) == values.end()) values.push_back(l[col]);
    if (values.size() == 1) {
      // No section, as the summary's columns have none.
      r.parameters.push_back({"", columns[col], values[0].empty() ? "(empty)" : values[0]});
      continue;
    }
    ReportKey key{columns[col], values};
    // key_positions gives 0, 1, 2, ... when any value is not a number, so the sort below then
    // leaves the first-seen order.
    const std::vector<double> at = key_positions(key);
    if (std::none_of(at.begin(), at.end(), [](double v) { return std::isnan(v); })) {
      // Numbers in their order; text as the lines give it.
      std::vector<std::size_t> order(values.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      // "10", "2", "5" have positions 10, 2, 5, so the order is 1, 2, 0, giving "2", "5", "10".
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return at[a] < at[b]; });
      for (std::size_t i = 0; i < order.size(); ++i) key.values[i] = values[order[i]];
    }
    r.keys.push_back(key);
    key_columns.push_back(col);
  }
  // Lines with the same key values share a combination; the map gives its index in r.combinations.
  std::map<std::vector<std::size_t>, std::size_t> combination_of;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const std::vector<std::string>& l = lines[line];
    std::vector<std::size_t> value;
    for (std::size_t k = 0; k < r.keys.size(); ++k) {
      const auto& values = r.keys[k].values;
      // Every value of the line is among the key's values, so this is always a valid index.
      value.push_back(static_cast<std::size_t>(std::find(values.begin(), values.end(), l[key_columns[k]]) -
                                               values.begin()));
    }
    auto [it, added] = combination_of.emplace(value, r.combinations.size());
    if (added) r.combinations.push_back({value, 0, {}, 0, {}, {}, {}});
    ReportCombination& c = r.combinations[it->second];
    ++c.planned;
    c.run_numbers.push_back(line_numbers[line]);
    // No trend for lines of several runs; the single-line case below replaces this with the
    // table's own.
    c.last_fifth_change.push_back(kNoNumber);
    RunOutcomes o = outcomes_of(l, decimal_separator);
    note_outcomes(r, o);
    c.runs.push_back(o);
    ++r.verified_runs;
  }
  // The folder's detailed table is that of the last run that saved one: of
  // the run when there is only one; else of a run the summary cannot name.
  std::size_t with_trajectories = 0;
  if (lines.size() == 1) {
    ReportCombination& c = r.combinations[0];
    // With one line, the folder's table is that run's, and its cycle count lets the trend be read.
    if (std::string why = add_detailed_tables({dir / kDetailedTableName}, decimal_separator, c, c.runs, r,
                                              with_trajectories, {cycles_run(lines[0])});
        !why.empty())
      return {1, why, std::nullopt};
  } else if (!lines.empty()) {
    ReportCombination table;
    // One placeholder outcome takes the table's agents at its end, so no run's outcome is changed.
    std::vector<RunOutcomes> unused(1);
    if (std::string why = add_detailed_tables({dir / kDetailedTableName}, decimal_separator, table, unused, r,
                                              with_trajectories);
        !why.empty())
      return {1, why, std::nullopt};
    // Kept only when the table had a header and at least one row.
    if (table.with_details > 0) {
      r.folder_table = std::move(table);
      r.notes.push_back("The trajectories are those of the folder's " + std::string(kDetailedTableName) +
                        ", written by the last of these runs that saved a detailed table; the summary does not "
                        "tell which run that was.");
    }
  }
  // Combinations in the order of their keys' values.
  std::sort(r.combinations.begin(), r.combinations.end(),
            [](const ReportCombination& a, const ReportCombination& b) { return a.value < b.value; });
  return {0, "", std::move(r)};
}

}  // namespace

std::vector<std::string> values_of_point(const FolderResults& r, const ReportCombination& c) {
  std::vector<std::string> values;
  // Assumes c.value holds one valid index per key, as both readers build it.
  for (std::size_t k = 0; k < r.keys.size(); ++k) values.push_back(r.keys[k].values[c.value[k]]);
  return values;
}

std::vector<double> key_positions(const ReportKey& key) {
  std::vector<double> at;
  // Always read with '.', whatever separator the runs used.
  for (const std::string& v : key.values) at.push_back(table_number(v, '.'));
  // One non-number turns every value into its index: "0.1", "x" gives 0, 1.
  if (std::any_of(at.begin(), at.end(), [](double v) { return std::isnan(v); }))
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = static_cast<double>(i);
  return at;
}

std::string combination_label(const FolderResults& r, const ReportCombination& c) {
  std::string label;
  for (std::size_t k = 0; k < r.keys.size(); ++k)
    label += (k ? ", " : "") + r.keys[k].name + "=" + r.keys[k].values[c.value[k]];
  // With no keys, every run shares the one combination.
  return label.empty() ? "all runs" : label;
}

FolderRead read_folder_results(const fs::path& dir, char decimal_separator, const ReadProgress& progress,
                               std::size_t trend_measure) {
  struct stat st {};
  // errno is read right after the failing stat, before any other call can change it.
  if (::stat(dir.c_str(), &st) != 0) return {2, dir.string() + ": " + std::strerror(errno), std::nullopt};
  if (!S_ISDIR(st.st_mode)) return {2, dir.string() + " is not a folder", std::nullopt};
  std::string text;
  std::string why = study::read_recorded_plan(dir, text);
  // Only a missing plan leads to single runs; a plan that is there but cannot be read is an error
  // with code 1.
  if (study::is_missing(why)) return read_single_runs(dir, decimal_separator, trend_measure);
  if (!why.empty()) return {1, (dir / study::kPlanFile).string() + ": " + why, std::nullopt};
  const std::optional<study::StudyPlan> plan = study::parse_plan(text, why);
  if (!plan) return {1, (dir / study::kPlanFile).string() + " is damaged: " + why, std::nullopt};
  return read_sweep(dir, *plan, progress, trend_measure);
}

}  // namespace kivra::batch
