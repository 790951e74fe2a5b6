/*
 * Writes the report as one self-contained HTML page from a ReportModel. report_page emits the head
 * with the inline style and then the sections in a fixed order: plan, replicates until sure,
 * sensitivity, outcomes, regimes and trajectories. Each helper returns a string fragment. Pictures
 * come as a map from a chart's name to its PNG bytes and are embedded as base64 data URIs, so only
 * the CSV files under the report folder are linked. Text taken from the results passes through
 * html_text before it enters the markup; row() inserts its second argument unescaped, so each
 * caller escapes its own data.
 */
#include "report/report_page.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "report/chart_csv.h"
#include "report/until_sure_csv.h"
#include "report/cycle_bins.h"
#include "report/bootstrap_interval.h"
#include "report/outcome_charts.h"
#include "report/trajectory_charts.h"
#include "study/run_numbering.h"

namespace kivra::batch {

namespace {

namespace fs = std::filesystem;

// When more runs are left out than this, the rest become one item: 25 left out gives 20 named
// lines and "and 5 more".
constexpr std::size_t kMostNamed = 20;      // runs left out that the page names one by one
// Applies to both the outcome table and the regime table; when it cuts rows, a note below the
// table says so.
constexpr std::size_t kMostTableRows = 200;  // combinations a table shows; its CSV file has them all

// Inlined into the page's head, so the page needs no stylesheet file.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; margin: 24px 32px; color: #1a1a1a; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.3em; border-bottom: 1px solid #bbb; padding-bottom: 4px; margin-top: 1.6em; }
h3 { font-size: 1.05em; margin: 1.4em 0 0.4em; }
p.lead, p.note { max-width: 62em; }
p.note { color: #444; }
.warn { color: #a33; font-weight: bold; }
.ok { color: #15703a; font-weight: bold; }
table { border-collapse: collapse; margin: 6px 0 10px; font-variant-numeric: tabular-nums; }
th, td { border: 1px solid #ccc; padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: #f2f2f2; }
table.numbers td.n { text-align: right; }
table.plan th { width: 15em; }
.charts { display: flex; flex-wrap: wrap; gap: 12px; }
figure { margin: 0; }
figure img { max-width: 100%; height: auto; display: block; }
figcaption { font-size: 0.85em; color: #444; max-width: 640px; }
ul.left-out { margin: 4px 0; font-size: 0.9em; }
)";

// A NaN becomes an empty string, so a missing mean or SD shows as a blank cell rather than "nan";
// for example fixed(1.234, 2) gives "1.23".
std::string fixed(double v, int decimals) {
  if (std::isnan(v)) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Standard base64 with '=' padding: each 3 input bytes become 4 characters, so the reserve is
// exact; for example 4 bytes give (4 + 2) / 3 * 4 = 8 characters, the last two being "==".
std::string base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The first byte of each group goes into bits 16 to 23. Missing second or third bytes stay
    // zero, so the high digits are still right for a short final group.
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    // A final group of one byte pads two characters; a final group of two bytes pads only the last
    // one.
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

// The count is always printed and only 1 takes the singular: 0 gives "0 runs", 1 gives "1 run".
std::string plural(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The heading is escaped here but `html` is inserted as it is, so callers pass markup they have
// already escaped.
std::string row(const std::string& head, const std::string& html) {
  return "<tr><th>" + html_text(head) + "</th><td>" + html + "</td></tr>\n";
}

std::string csv_link(const std::string& name) {
  // The path is relative to the page and is both the link target and its visible text, each
  // escaped.
  const std::string file = std::string(study::kReportFolder) + "/" + name + ".csv";
  return "<a href=\"" + html_text(file) + "\">" + html_text(file) + "</a>";
}

// A sweep compares verified runs with planned ones and shows green only when they are equal.
// Single runs only report how many summary lines were read. In both cases it then lists up to
// kMostNamed left-out runs.
std::string runs_complete(const FolderResults& r) {
  std::string html;
  if (r.sweep) {
    const bool all = r.verified_runs == r.planned_runs;
    html = std::string("<span class=\"") + (all ? "ok" : "warn") + "\">" + std::to_string(r.verified_runs) + " of " +
           plural(r.planned_runs, "run", "runs") + " complete and verified</span>";
    // When some runs are missing, the sentence tells the reader that every later number rests on
    // the verified runs alone.
    html += all ? " (each run's files found as its run.done records them)"
                : "; the numbers below use only these " + std::to_string(r.verified_runs) + ".";
  } else {
    html = std::to_string(r.verified_runs) + " of the summary's " + std::to_string(r.planned_runs) +
           " lines read as runs (not verified: single runs keep no record of their files)";
  }
  if (!r.not_used.empty()) {
    html += "<ul class=\"left-out\">";
    for (std::size_t i = 0; i < r.not_used.size() && i < kMostNamed; ++i)
      html += "<li>Left out: " + html_text(r.not_used[i]) + "</li>";
    if (r.not_used.size() > kMostNamed)
      html += "<li>and " + std::to_string(r.not_used.size() - kMostNamed) + " more</li>";
    html += "</ul>";
  }
  return html;
}

// An empty list returns the caller's fallback text. Otherwise each setting reads "section.key =
// value", without the "section." prefix when the section is empty, and settings are separated by
// commas.
std::string settings_list(const std::vector<SettingValue>& values, const char* none) {
  if (values.empty()) return none;
  std::string html;
  for (std::size_t i = 0; i < values.size(); ++i)
    html += (i ? ", " : "") + std::string("<code>") +
            html_text((values[i].section.empty() ? "" : values[i].section + ".") + values[i].key + " = " +
                      values[i].value) +
            "</code>";
  return html;
}

// Which builds planned the study, ran its runs and wrote the report: a study
// resumed or collected by another build than the one that planned it says so.
std::string builds_of_sweep(const FolderResults& r, const std::string& program, bool with_run_outcomes) {
  // Plans of the first versions name the program only.
  const std::string& planned = r.plan->build.empty() ? r.plan->program : r.plan->build;
  // Counts runs per build, keyed by the build's label, so every run that recorded no build is
  // counted under one shared label.
  std::vector<std::pair<std::string, std::size_t>> ran;  // in the order first met
  for (const RunBuild& b : r.builds) {
    const std::string build = b.build.empty() ? "a build that recorded none (version 1.0)" : b.build;
    auto it = std::find_if(ran.begin(), ran.end(), [&](const auto& x) { return x.first == build; });
    // insert returns an iterator to the new pair, so the increment below also counts the run that
    // created it.
    if (it == ran.end()) it = ran.insert(ran.end(), {build, 0});
    ++it->second;
  }
  std::string html = "Planned by <code>" + html_text(planned) + "</code>";
  for (const auto& [build, runs] : ran)
    html += "<br>" + plural(runs, "run", "runs") + " ran by <code>" + html_text(build) + "</code>";
  html += "<br>This report written by <code>" + html_text(program) + "</code>";
  // A run build that differs from the planning build gets the first wording. A report program that
  // alone differs gets the second wording.
  const bool resumed_by_another =
      std::any_of(ran.begin(), ran.end(), [&](const auto& x) { return x.first != planned; });
  if (resumed_by_another || program != planned)
    html += std::string("<br><strong>") +
            (resumed_by_another ? "Runs of the study were run by" : "The study was collected or reported by") +
            " another build than the one that planned it.</strong>";
  // The run_outcomes link is only added when the caller says that file exists, which plan_section
  // does when the model has outcome sections.
  return html + (with_run_outcomes ? "<br>Data (each run's build): " + csv_link(kRunOutcomesFile) : "");
}

// A word as a POSIX shell reads it back unchanged: as it is when it holds
// nothing the shell gives a meaning to, else in single quotes.
std::string shell_word(const std::string& word) {
  // An empty word is never plain, so it comes out as '' and still stands as one argument.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) || std::strchr("_-./,:+=@%", c);
  });
  if (plain) return word;
  std::string quoted = "'";
  // A single quote cannot appear inside single quotes, so it closes the quoting, adds an escaped
  // quote and reopens: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The command line that opens a run of the study in the desktop program's
// windows: one pattern for all the runs, so that a study of 10 000 runs says
// it in one line. The folder is named as the study was given it, as the rest
// of the page names it, so that the same study gives the same page wherever
// it was run.
std::string open_run_row(const FolderResults& r, const std::string& folder, bool with_run_outcomes) {
  // lexically_normal only tidies the path text, without resolving it against the working
  // directory, so "a/./b/" becomes "a/b/run_NNNN" and stays relative if it was given that way.
  const std::string command =
      "kivra --open-run " + shell_word((fs::path(folder).lexically_normal() / "run_NNNN").string()) + " [--cycle C]";
  // The range starts at the folder name of run 0; the end is added only when more than one run is
  // numbered.
  std::string text = "<code>" + html_text(command) + "</code>: run NNNN (" + study::run_folder_name(0);
  // Of replicates until sure the last block's runs are numbered, whether or not they ran.
  const std::size_t numbered =
      r.plan && r.plan->until_sure
          ? r.combinations.size() * static_cast<std::size_t>(r.plan->until_sure->max_replicates)
          : r.planned_runs;
  if (numbered > 1) text += " to " + study::run_folder_name(numbered - 1);
  text += ") replayed from its seed and settings into a new temporary folder and shown in World, News and History "
          "at cycle C (by default its last)";
  if (with_run_outcomes) text += "; each run's number is in " + csv_link(kRunOutcomesFile);
  return row("Open a run in the windows", text);
}

// Builds the first table: a plan for a sweep, or what the runs share and where they differ for
// single runs. Both end with completeness, runs that ended early and the folder's notes.
std::string plan_section(const ReportModel& model, const std::string& program, const std::string& folder) {
  const FolderResults& r = model.results;
  std::string html = std::string("<h2>") + (r.sweep ? "The plan" : "The runs") + "</h2>\n<table class=\"plan\">\n";
  std::string keys;
  for (const ReportKey& k : r.keys) {
    // For a sampled key only the range and the count of distinct values are given, because listing
    // every drawn value would repeat the points.
    if (k.range) {
      // A sampled key's values are as many as the points: its range says what they cover.
      keys += "<code>" + html_text(study::range_text(*k.range)) + "</code>, " +
              plural(k.values.size(), "value", "different values") + " drawn<br>";
      continue;
    }
    keys += "<code>" + html_text(k.name) + "</code>: ";
    for (std::size_t v = 0; v < k.values.size(); ++v) keys += (v ? ", " : "") + html_text(k.values[v]);
    keys += "<br>";
  }
  if (r.sweep) {
    const study::StudyPlan& plan = *r.plan;
    // The Design row appears only for sampled studies.
    if (r.sampled)
      html += row("Design", "<code>" + html_text(study::design_text(plan.design)) + "</code>: " +
                                plural(r.combinations.size(), "point", "points") +
                                " drawn over the ranges, each at its own values");
    html += row(r.sampled ? "Keys" : "Swept keys", keys.empty() ? "none: replicates of one setting" : keys);
    // A run block is max_replicates under the until-sure rule. Otherwise it is the first
    // combination's planned count, or 1 when there is no combination, so the seed ranges below
    // still have a width.
    const std::size_t block = plan.until_sure ? static_cast<std::size_t>(plan.until_sure->max_replicates)
                              : r.combinations.empty() ? 1
                                                       : r.combinations[0].planned;
    // Every run of every block has its seed, whether or not its rounds ran it.
    const std::size_t runs = plan.until_sure ? r.combinations.size() * block : r.planned_runs;
    const std::string points =
        plural(r.combinations.size(), r.sampled ? "point" : "combination", r.sampled ? "points" : "combinations");
    if (plan.until_sure)
      html += row("Replicates", "until sure: added to each of " + points + " in rounds of " +
                                    std::to_string(plan.until_sure->round_size) + ", up to " +
                                    std::to_string(block) + " (see below): " +
                                    plural(r.planned_runs, "run", "runs") + " needed");
    else
      html += row("Replicates", plural(block, "run", "runs") + " of each of " + points + ": " +
                                    plural(runs, "run", "runs"));
    // Under common seeds only one block of seeds is used: first_seed 100 with a block of 5 gives
    // seeds 100 to 104 for every point.
    if (plan.common_seeds)
      html += row("Seeds", "common seeds: replicate r of every " + std::string(r.sampled ? "point" : "combination") +
                               " has seed " + std::to_string(plan.first_seed) + " + r (" +
                               std::to_string(plan.first_seed) + " to " +
                               std::to_string(plan.first_seed + block - 1) +
                               "), so that they differ by their values and not by their seeds");
    else
      html += row("Seeds", runs == 1 ? std::to_string(plan.first_seed)
                                     : std::to_string(plan.first_seed) + " to " +
                                           std::to_string(plan.first_seed + runs - 1) + " (run i has seed " +
                                           std::to_string(plan.first_seed) + " + i; no common seeds)");
    // When n_cycles is itself a swept key, runs differ in length, so the single Cycles row is left
    // out. The name is compared case-insensitively.
    const bool cycles_swept = std::any_of(r.keys.begin(), r.keys.end(), [](const ReportKey& k) {
      return ::strcasecmp(k.name.c_str(), "general.n_cycles") == 0;
    });
    if (r.cycles > 0 && !cycles_swept) html += row("Cycles of a run", std::to_string(r.cycles));
    html += row("Settings that differ from the defaults",
                settings_list(r.changed, "none: the program's default settings"));
    // The run_outcomes CSV is linked only when there are outcome sections.
    html += row("Builds", builds_of_sweep(r, program, !model.outcomes.empty()));
    // No open-run row is written when no run was planned.
    if (r.planned_runs > 0) html += open_run_row(r, folder, !model.outcomes.empty());
  } else {
    html += row("Keys that differ between the runs", keys.empty() ? "none: the runs share every parameter" : keys);
    html += row("Parameters the runs share", settings_list(r.parameters, "none"));
    html += row("Program", html_text(program) + " wrote this report");
  }
  html += row("Runs complete", runs_complete(r));
  // This row appears only when at least one run ended early.
  if (r.ended_early > 0)
    html += row("Ended early", plural(r.ended_early, "run", "runs") +
                                   " ended before their last cycle, their population having fallen to two agents or "
                                   "fewer; their outcomes are those of the cycle they ended in");
  html += "</table>\n";
  // The folder's notes follow the table as separate paragraphs, escaped.
  for (const std::string& note : r.notes) html += "<p class=\"note\">" + html_text(note) + "</p>\n";
  return html;
}

// A picture of the page with the note under it and the CSV file of its numbers.
std::string figure(const std::string& name, const std::string& alt, const std::string& note, const std::string& data,
                   const std::map<std::string, std::string>& pictures) {
  // When no picture of this name exists, the figure keeps only its caption and data link.
  const auto it = pictures.find(name);
  std::string html = "<figure>";
  if (it != pictures.end())
    html += "<img src=\"data:image/png;base64," + base64(it->second) + "\" alt=\"" + html_text(alt) + "\">";
  html += "<figcaption>";
  if (!note.empty()) html += html_text(note) + " ";
  html += "Data: " + csv_link(data) + "</figcaption></figure>\n";
  return html;
}

// A chart's name serves both as its picture key and as its CSV name, and its title becomes the alt
// text.
std::string figure(const ChartModel& chart, const std::map<std::string, std::string>& pictures) {
  return figure(chart.name, chart.title, chart.note, chart.name, pictures);
}

// Each strip's picture has its own name, but its data name points to the CSV that holds every
// run's value.
std::string distributions_html(const OutcomeSection& s, const std::map<std::string, std::string>& pictures) {
  std::string html;
  for (const StripChart& strip : s.distributions) html += figure(strip.name, strip.title, strip.note, strip.data, pictures);
  return html;
}

// The run count is always printed. Mean and SD go through fixed(), so NaN shows blank. The
// interval is blank when ci_low is NaN, as it is for a single run.
std::string spread_cells(const ReplicateSpread& s, int decimals) {
  std::string ci = std::isnan(s.ci_low) ? "" : fixed(s.ci_low, decimals) + " to " + fixed(s.ci_high, decimals);
  return "<td class=\"n\">" + std::to_string(s.n) + "</td><td class=\"n\">" + fixed(s.mean, decimals) +
         "</td><td class=\"n\">" + fixed(s.sd, decimals) + "</td><td class=\"n\">" + ci + "</td>";
}

// Values are printed with the measure's own decimals. At most kMostTableRows combinations are
// written, while the linked CSV holds them all.
std::string outcome_table_html(const OutcomeTable& t) {
  const Measure& m = measures()[t.measure];
  std::string html = "<table class=\"numbers\"><tr>";
  for (const std::string& k : t.keys) html += "<th>" + html_text(k) + "</th>";
  html += "<th>runs</th><th>mean</th><th>SD</th><th>95 % CI</th></tr>\n";
  for (std::size_t i = 0; i < t.rows.size() && i < kMostTableRows; ++i) {
    html += "<tr>";
    for (const std::string& v : t.rows[i].key_values) html += "<td>" + html_text(v) + "</td>";
    html += spread_cells(t.rows[i].spread, m.decimals) + "</tr>\n";
  }
  html += "</table>\n<p class=\"note\">";
  if (t.rows.size() > kMostTableRows)
    html += "The first " + std::to_string(kMostTableRows) + " of " + std::to_string(t.rows.size()) +
            " combinations; the file has them all. ";
  return html + "Data: " + csv_link(t.name) + "</p>\n";
}

// How the 95 % intervals are made, for the page.
std::string intervals_text(const FolderResults& r) {
  // A sweep names its seed. Single runs say "a fixed seed", because they have no sweep seed to
  // show.
  return "For the shares and the traits, which have bounds, it is an expanded percentile bootstrap interval: the "
         "means of " + std::to_string(report::kMeanResamples) + " resamples of the runs (seeded from " +
         (r.sweep ? "the sweep's seed, " + std::to_string(r.seed) : std::string("a fixed seed")) +
         ", so that the report repeats), between quantiles set wide enough for few runs, so that it stays within "
         "the runs' own range and never passes 0 or the top of the scale. For the wealth and the number of agents it "
         "is Student's t with n &minus; 1 degrees of freedom. There is none for a single run.";
}

// With no outcome sections, only a warning is written. With no keys, one summary table holds each
// outcome's single row and all strips share one block. Otherwise each outcome gets its own
// heading, its charts, its strips and its table.
std::string outcomes_section(const ReportModel& model, const std::map<std::string, std::string>& pictures) {
  const FolderResults& r = model.results;
  std::string html = "<h2>Outcomes</h2>\n";
  if (model.outcomes.empty()) return html + "<p class=\"warn\">No run could be used, so there is nothing to show.</p>\n";
  const std::string outcome_of_run =
      "The shares of cooperation are each run's mean over its last 20 cycles; the traits, the wealth and the number "
      "of agents are those of its last cycle.";
  if (r.keys.empty()) {
    html += "<p class=\"lead\">No key varies between the runs, so there is nothing to draw the outcomes against: the "
            "table gives each one's mean over the runs with its 95 % confidence interval" +
            std::string(model.trajectories.empty() ? "." : ", and the trajectories below show how the runs went.") +
            " " + intervals_text(r) + " " + outcome_of_run +
            "</p>\n<table class=\"numbers\"><tr><th>outcome</th><th>runs</th><th>mean</th><th>SD</th><th>95 % "
            "CI</th><th>data</th></tr>\n";
    for (const OutcomeSection& s : model.outcomes) {
      const Measure& m = measures()[s.measure];
      html += "<tr><td>" + html_text(std::string(m.title) + " (" + m.outcome_note + ")") + "</td>" +
              spread_cells(s.table.rows.at(0).spread, m.decimals) + "<td>" + csv_link(s.table.name) + "</td></tr>\n";
    }
    html += "</table>\n<h3>Each run</h3>\n<div class=\"charts\">";
    for (const OutcomeSection& s : model.outcomes) html += distributions_html(s, pictures);
    return html + "</div>\n";
  }
  html += "<p class=\"lead\">Each point is the mean over the replicates of a combination; the shaded band is its 95 % "
          "confidence interval. " + intervals_text(r) + " " + outcome_of_run +
          " Beside the means, each run's outcome is a dot in its combination's column, so that runs split between "
          "two regimes show as two clusters that a mean would hide.</p>\n";
  // The lines note appears only with two or more keys, since with one key each chart has a single
  // line.
  if (r.keys.size() > 1)
    html += "<p class=\"note\">Each outcome is drawn against each key, with a line for each combination of the "
            "other keys' values (up to " + std::to_string(kMostLines) + " lines).</p>\n";
  for (const OutcomeSection& s : model.outcomes) {
    const Measure& m = measures()[s.measure];
    html += "<h3>" + html_text(std::string(m.title) + " (" + m.outcome_note + ")") + "</h3>\n<div class=\"charts\">";
    for (const ChartModel& c : s.charts) html += figure(c, pictures);
    html += distributions_html(s, pictures);
    html += "</div>\n" + outcome_table_html(s.table);
  }
  // When the agents measure was not found in the detailed tables, the page says how to get it.
  if (!r.in_details[kAgentsMeasure])
    html += "<p class=\"note\">The run summary does not hold the number of agents at the end; runs that save their "
            "detailed table (<code>general.save_details=1</code>) give it, and the trajectories.</p>\n";
  return html;
}

// A row's run total is at_or_above + below. The still-changing cell is blank when no trend
// threshold was given, and it is marked as a warning only when it is above zero.
std::string regime_table_html(const RegimeTable& t) {
  std::string html = "<table class=\"numbers\"><tr>";
  for (const std::string& k : t.keys) html += "<th>" + html_text(k) + "</th>";
  html += "<th>runs</th><th>at or above</th><th>below</th><th>share at or above</th><th>runs with a trend</th>"
          "<th>still changing</th></tr>\n";
  for (std::size_t i = 0; i < t.rows.size() && i < kMostTableRows; ++i) {
    const RegimeTable::Row& row = t.rows[i];
    html += "<tr>";
    for (const std::string& v : row.key_values) html += "<td>" + html_text(v) + "</td>";
    const std::string flagged = row.still_changing > 0 ? " warn" : "";
    html += "<td class=\"n\">" + std::to_string(row.split.at_or_above + row.split.below) + "</td><td class=\"n\">" +
            std::to_string(row.split.at_or_above) + "</td><td class=\"n\">" + std::to_string(row.split.below) +
            "</td><td class=\"n\">" + fixed(row.split.share_at_or_above(), 2) + "</td><td class=\"n\">" +
            std::to_string(row.with_trend) + "</td><td class=\"n" + flagged + "\">" +
            (t.trend_threshold ? std::to_string(row.still_changing) : "") + "</td></tr>\n";
  }
  html += "</table>\n<p class=\"note\">";
  if (t.rows.size() > kMostTableRows)
    html += "The first " + std::to_string(kMostTableRows) + " of " + std::to_string(t.rows.size()) +
            " combinations; the file has them all. ";
  return html + "Data: " + csv_link(t.name) + "; every run's outcomes and trend: " + csv_link(kRunOutcomesFile) +
         "</p>\n";
}

// Returns early when there are no outcomes, or when no outcome section has the regime measure.
// Otherwise it explains the split and the trend rule, then adds one of three notes about change,
// the table and, when any exist, the phase diagrams.
std::string regimes_section(const ReportModel& model, const std::map<std::string, std::string>& pictures) {
  const RegimeTable& t = model.regimes;
  const Measure& m = measures()[t.choices.measure];
  const std::string threshold = csv_number(t.choices.threshold);
  std::string html = "<h2>Regimes</h2>\n";
  if (model.outcomes.empty()) return html + "<p class=\"note\">No run could be used.</p>\n";
  if (!regime_outcome_reported(model))
    return html + "<p class=\"warn\">No run gives " + html_text(outcome_name(t.choices.measure)) + " (" +
           html_text(m.title) + "), the outcome the regimes are told by; <code>--regime OUTCOME=THRESHOLD</code> "
           "names another (" + html_text(regime_option_text(t.choices)) + " now).</p>\n";
  html += "<p class=\"lead\">A run can end in one of two regimes by chance, which a mean over the replicates hides. "
          "Here a run's regime is told by " + html_text(std::string(m.title) + " (" + m.outcome_note + ")") +
          ": at or above " + threshold + ", or below (<code>" + html_text(regime_option_text(t.choices)) +
          "</code>; another outcome or threshold with <code>--regime OUTCOME=THRESHOLD</code>). A run is still "
          "changing at its end when this outcome rose or fell by more than ";
  if (t.trend_threshold)
    html += csv_number(*t.trend_threshold) + " (<code>--trend-threshold " + csv_number(*t.trend_threshold) + "</code>)";
  else
    html += "the threshold given with <code>--trend-threshold X</code> (none given: no run is flagged)";
  html += " across the last fifth of its detailed table: the rise of the least-squares line through those cycles. "
          "Such a run's outcome may not be the regime it would settle in.</p>\n";
  // The first matching case wins. If no run has a trend, that is said even when a threshold was
  // given. With no trend threshold but some trends read, no note is added.
  if (t.with_trend == 0)
    html += "<p class=\"note\">No run's whole detailed table was read, so none could be checked for change; runs with "
            "<code>general.save_details=1</code> save it.</p>\n";
  else if (t.trend_threshold && t.still_changing > 0)
    html += "<p class=\"warn\">" + std::to_string(t.still_changing) + " of " +
            plural(t.with_trend, "run", "runs") + " checked were still changing at their last cycle; longer runs "
            "(<code>--cycles</code>) would tell their regime better.</p>\n";
  else if (t.trend_threshold)
    html += "<p class=\"note\">None of the " + plural(t.with_trend, "run", "runs") +
            " checked was still changing at its last cycle.</p>\n";
  html += regime_table_html(t);
  if (!model.phases.empty()) {
    html += "<h3>Phase diagrams</h3>\n<p class=\"note\">For two swept keys, the mean of the outcome in each cell of "
            "their values (left) and the share of the cell's runs at or above " + threshold +
            " (right); a grey cell has no run.";
    const std::size_t keys = model.results.keys.size();
    // The number of pairs is keys × (keys − 1) / 2: 5 keys give 10 pairs, more than the 6 diagrams
    // drawn, so the note says "the first 6". With 0 or 1 key the product is 0, so no note appears.
    if (keys * (keys - 1) / 2 > model.phases.size())
      html += " The first " + std::to_string(model.phases.size()) + " pairs of keys.";
    html += "</p>\n<div class=\"charts\">";
    for (const PhaseChart& p : model.phases)
      html += figure(p.name, p.title + ": " + p.x_key + " and " + p.y_key, p.note, p.name, pictures);
    html += "</div>\n";
  }
  return html;
}

// Always gives two cells. Both are blank when the estimate is NaN. The interval is blank when its
// low end is NaN, and the warning that it cannot be told from zero goes in the interval cell.
std::string index_cell(const report::IndexEstimate& e) {
  if (std::isnan(e.value)) return "<td class=\"n\"></td><td class=\"n\"></td>";
  const std::string interval = std::isnan(e.low) ? "" : fixed(e.low, 3) + " to " + fixed(e.high, 3);
  return "<td class=\"n\">" + fixed(e.value, 3) + "</td><td class=\"n\">" + interval +
         (e.cannot_be_told_from_zero ? "<br>cannot be told from zero" : "") + "</td>";
}

// Replicates until sure: the rule, and for each point the replicates its
// rounds ran and the half width they reached; the points that reached M
// without being sure are named first.
std::string until_sure_section_html(const FolderResults& r) {
  // Writes nothing unless the plan has an until-sure rule and the study's standing was read.
  if (!r.plan || !r.plan->until_sure || !r.until_sure) return "";
  const study::UntilSure& rule = *r.plan->until_sure;
  const study::StudyStanding& standing = *r.until_sure;
  // An outcome name with no measure falls back to measure 0, which is used only for the number of
  // decimals. The half width gets two more decimals than the outcome.
  const std::size_t m = measure_of_outcome(rule.outcome).value_or(0);
  const int decimals = measures()[m].decimals + 2;
  std::string html = "<h2>Replicates until sure</h2>\n";
  html += "<p class=\"lead\">Each point ran its replicates in rounds of " + std::to_string(rule.round_size) +
          " until the 95 % interval (Student's t) of <code>" + html_text(rule.outcome) +
          "</code> over its replicates was at most " + csv_number(rule.half_width) +
          " either side of its mean, or until it had run " + std::to_string(rule.max_replicates) +
          " replicates (<code>--until-ci " + html_text(study::until_ci_text(rule)) + " --max-replicates " +
          std::to_string(rule.max_replicates) + "</code>). A round was decided from the outcomes of the rounds "
          "before it alone, so the same study runs the same replicates.</p>\n";
  // The counts in the summary are derived from the standing: for example 10 points, 6 sure and 3
  // at the maximum leave 1 with a round not done.
  const std::size_t sure = static_cast<std::size_t>(
      std::count_if(standing.points.begin(), standing.points.end(),
                    [](const study::PointStanding& p) { return p.progress == study::PointProgress::sure; }));
  html += "<p>" + plural(sure, "point is", "points are") + " sure";
  if (!standing.reached_max.empty()) {
    html += "; " + plural(standing.reached_max.size(), "point", "points") + " reached " +
            std::to_string(rule.max_replicates) + " replicates without being sure: ";
    for (std::size_t k = 0; k < standing.reached_max.size(); ++k)
      html += (k ? "; " : "") + html_text(combination_label(r, r.combinations.at(standing.reached_max[k])));
  }
  const std::size_t unfinished = standing.points.size() - sure - standing.reached_max.size();
  if (unfinished > 0)
    html += "; " + plural(unfinished, "point has", "points have") +
            " a round not done yet (the study has not finished; the half width is that of its rounds done)";
  html += ".</p>\n<table class=\"numbers\"><tr><th>point</th><th>replicates run</th><th>half width reached</th>"
          "<th></th></tr>\n";
  // The standing's points and the results' combinations are matched by position. at() throws if
  // there are fewer combinations than points.
  for (std::size_t p = 0; p < standing.points.size(); ++p) {
    const study::PointStanding& s = standing.points[p];
    // Any progress other than sure or reached_max is shown as "round not done".
    const char* state = s.progress == study::PointProgress::sure          ? "sure"
                        : s.progress == study::PointProgress::reached_max ? "reached the most replicates"
                                                                          : "round not done";
    html += "<tr><td>" + html_text(combination_label(r, r.combinations.at(p))) + "</td><td class=\"n\">" +
            std::to_string(r.combinations.at(p).runs.size()) + "</td><td class=\"n\">" +
            (std::isnan(s.half_width) ? std::string() : fixed(s.half_width, decimals)) + "</td><td>" + state +
            "</td></tr>\n";
  }
  return html + "</table>\n<p class=\"note\">Data: " + csv_link(kUntilSureFile) + "</p>\n";
}

// Writes nothing unless the study used the sensitivity design, which gives it keys. Each outcome
// gets a table of first-order and total indices, unless its estimate carries a reason for having
// none.
std::string sensitivity_section_html(const ReportModel& model) {
  const SensitivitySection& s = model.sensitivity;
  if (s.keys.empty()) return "";
  std::string html = "<h2>Which keys matter</h2>\n";
  html += "<p class=\"lead\">Sobol indices from Saltelli's design of " + plural(s.base_rows, "base row", "base rows") +
          ": the first-order index of a key is the share of an outcome's variance that the key makes alone "
          "(Saltelli's 2010 estimator), the total index the share it has a hand in, alone or with others "
          "(Jansen's). The 95 % intervals are percentile bootstrap intervals over the base rows (" +
          std::to_string(report::kBootstrapResamples) + " resamples, seeded from the study's seed, " +
          std::to_string(model.results.seed) + "). An index whose interval reaches zero cannot be told from zero: "
          "the runs do not show that the key matters. ";
  // The wording depends on the replicate count: with more than one, the seed variance is taken
  // out; with one, it is counted in the total indices.
  html += s.replicates > 1
              ? "With " + std::to_string(s.replicates) +
                    " replicates of every point, the seeds' part of the variance is estimated from them and taken "
                    "out: the indices are those of a point's expected outcome (corrected indices), so that a key "
                    "without effect reads as one. "
              : std::string("With one run of every point, the seeds' part of the variance cannot be told from the "
                            "parameters' and is counted as theirs: it adds to every total index (--replicates 2 or "
                            "more would take it out). ");
  html += s.common_seeds ? "The study used common seeds (replicate r of every point had the same seed)."
                         : "The study did not use common seeds (every run had its own seed).";
  html += "</p>\n";
  for (const SensitivityTable& t : s.tables) {
    const Measure& m = measures()[t.measure];
    const report::SensitivityEstimate& e = t.estimate;
    html += "<h3>" + html_text(m.title) + " (<code>" + html_text(outcome_name(t.measure)) + "</code>)</h3>\n";
    // An estimate with a reason for having none gets a note and its CSV link instead of a table.
    if (!e.no_estimate.empty()) {
      html += "<p class=\"note\">No indices: " + html_text(e.no_estimate) + ". Data: " + csv_link(t.name) + "</p>\n";
      continue;
    }
    html += "<table class=\"numbers\"><tr><th>key</th><th>first order</th><th>95 % CI</th><th>total</th>"
            "<th>95 % CI</th></tr>\n";
    // first_order and total are indexed by the key's position in s.keys, read with at().
    for (std::size_t k = 0; k < s.keys.size(); ++k)
      html += "<tr><td><code>" + html_text(s.keys[k]) + "</code></td>" + index_cell(e.first_order.at(k)) +
              index_cell(e.total.at(k)) + "</tr>\n";
    html += "</table>\n<p class=\"note\">Variance of the outcome: " +
            fixed(e.parameters_variance, m.decimals + 2) + " from the parameters";
    // The seed variance and its share are shown only when estimated (not NaN). The share is
    // multiplied by 100, so 0.125 reads "12.5 %".
    if (!std::isnan(e.seed_variance))
      html += ", " + fixed(e.seed_variance, m.decimals + 2) + " from the seeds (the seeds' share " +
              fixed(100 * e.seed_share, 1) + " %)";
    html += ". " + plural(e.rows_used, "base row", "base rows") + " used";
    // Base rows are dropped whole, so the count of rows used may be below the design's base rows.
    if (e.rows_left_out > 0)
      html += "; " + plural(e.rows_left_out, "base row was", "base rows were") +
              " left out whole, as a run of theirs failed or gave no number";
    html += ". Data: " + csv_link(t.name) + "</p>\n";
  }
  return html;
}

std::string trajectories_section(const ReportModel& model, const std::map<std::string, std::string>& pictures) {
  std::string html = "<h2>Trajectories</h2>\n";
  if (model.trajectories.empty())
    return html + "<p class=\"note\">The runs did not save their detailed tables, so there are no trajectories. "
                  "Runs with <code>general.save_details=1</code> (<code>--set general.save_details=1</code>) save "
                  "them.</p>\n";
  html += "<p class=\"lead\">The mean over the replicates of each combination, cycle by cycle: thin, as it is; thick, "
          "smoothed by a centred moving average (the note under each chart gives its window), in a band of one "
          "standard deviation between the runs (sample SD; none where a single run reached the cycle), smoothed alike. "
          "A combination keeps its colour in every part of a chart that is split. A run whose population died out "
          "counts up to its last cycle. In runs longer than " + std::to_string(kMostTrajectoryPoints) +
          " cycles each point stands for a few neighbouring cycles: their mean, and the root of their mean "
          "variance.</p>\n";
  // The folder's own table counts as one trajectory, plus each combination with at least one
  // detailed table. With both, 30 such combinations give 31, and the note appears only when that
  // exceeds kMostTrajectories.
  std::size_t drawn = model.results.folder_table ? 1 : 0;
  for (const ReportCombination& c : model.results.combinations) drawn += c.with_details > 0;
  if (drawn > kMostTrajectories)
    html += "<p class=\"note\">The trajectories of the first " + std::to_string(kMostTrajectories) + " of " +
            std::to_string(drawn) + " combinations.</p>\n";
  html += "<div class=\"charts\">";
  for (const TrajectorySection& s : model.trajectories)
    for (const ChartModel& c : s.charts) html += figure(c, pictures);
  return html + "</div>\n";
}

}  // namespace

// Escapes the five characters that are special in HTML text and in quoted attributes. The
// apostrophe becomes &#39;, so the result is usable inside either kind of quotes; for example a<b
// becomes a&lt;b.
std::string html_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string report_page(const ReportModel& model, const std::map<std::string, std::string>& pictures,
                        const std::string& folder, const std::string& program) {
  // The folder is shown as it was given, matching the open-run row.
  const std::string title = (model.results.sweep ? "Sweep report: " : "Report of single runs: ") + folder;
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // No icon to fetch: the page asks for nothing outside itself.
  html += "<link rel=\"icon\" href=\"data:,\">\n<title>" + html_text(title) + "</title>\n<style>" + kStyle +
          "</style>\n</head>\n<body>\n<h1>" + html_text(title) + "</h1>\n";
  // The section order is fixed. The until-sure and sensitivity helpers return an empty string when
  // they do not apply, while the outcomes, regimes and trajectories sections always write their
  // heading, with a note when there is nothing to show.
  html += plan_section(model, program, folder);
  html += until_sure_section_html(model.results);
  html += sensitivity_section_html(model);
  html += outcomes_section(model, pictures);
  html += regimes_section(model, pictures);
  html += trajectories_section(model, pictures);
  return html + "</body>\n</html>\n";
}

}  // namespace kivra::batch
