/*
 * Converts a study to the plan a sweep folder records, writes that plan as "name: value" lines,
 * reads such text back, and compares two plan texts. plan_text and parse_plan share lines_of and
 * the constant words below, so a plan written here parses back to the same fields.
 * first_plan_difference compares texts line by line without parsing them. check_planning_build
 * judges a recorded plan's build and results version against this build.
 */
#include "study/study_plan.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "engine/build_identity.h"
#include "study/run_definition.h"

namespace kivra::study {

namespace {

// parse_plan refuses any text whose first line is not exactly this, and shown_field prints it
// without ": ".
constexpr const char* kFirstLine = "kivra-batch sweep plan";
// Written for absent cycles; parse_plan reads it back as no cycles, so the optional stays empty.
constexpr const char* kDefault = "(from the settings)";
constexpr const char* kChecked = "checked";
constexpr const char* kLenient = "read leniently";

// Joins values with commas and no trailing one, e.g. {"1","2","3"} gives "1,2,3". The "sweep"
// branch of parse_plan splits them back.
std::string join_values(const std::vector<std::string>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + values[i];
  return text;
}

// Only a number filling the whole text counts: "7x", "" or " 7" fail, because from_chars must stop
// exactly at the end.
template <typename T>
bool read_number(const std::string& text, T& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// "SECTION.KEY=TEXT" into its parts.
bool split_setting(const std::string& text, std::string& section, std::string& key, std::string& rest) {
  // Splits at the first '=' and the first '.', which must come before it. For example,
  // "grid.size=4" gives "grid", "size" and "4", while "a=b.c" is refused.
  const auto eq = text.find('=');
  const auto dot = text.find('.');
  if (eq == std::string::npos || dot == std::string::npos || dot > eq) return false;
  section = text.substr(0, dot);
  key = text.substr(dot + 1, eq - dot - 1);
  rest = text.substr(eq + 1);
  return true;
}

// A final "\n" adds no empty line, but empty lines inside are kept. So "a\n\nb\n" gives
// {"a","","b"}, and "" gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

StudyPlan plan_of(const Study& study, uint32_t first_seed, char decimal_separator,
                  const std::string& settings_text, const std::string& image_name) {
  // The program, build and results version are always this build's, so a plan made here always
  // writes a results version line.
  StudyPlan plan;
  plan.program = batch_program();
  plan.build = batch_build();
  plan.results_version = kResultsVersion;
  plan.decimal_separator = decimal_separator;
  plan.first_seed = first_seed;
  plan.replicates = study.replicates;
  plan.shards = study.shard.count;
  plan.cycles = study.cycles;
  plan.chart = study.chart;
  plan.images = study.images;
  plan.image_name = image_name;
  plan.checkpoint_every = study.checkpoint_every;
  plan.sets = study.sets;
  plan.sweeps = study.sweeps;
  plan.lenient_settings = study.lenient_settings;
  plan.settings_text = settings_text;
  return plan;
}

// A plan without a "settings file" line, i.e. of version 1.0, reads its settings leniently. The
// seed becomes fixed, and shard.count is the only shard field copied back.
Study study_of(const StudyPlan& plan) {
  Study study;
  study.sets = plan.sets;
  study.sweeps = plan.sweeps;
  study.replicates = plan.replicates;
  study.first_seed = plan.first_seed;
  study.cycles = plan.cycles;
  study.shard.count = plan.shards;
  study.chart = plan.chart;
  study.images = plan.images;
  study.image_name = plan.image_name;
  study.checkpoint_every = plan.checkpoint_every;
  study.lenient_settings = plan.lenient_settings.value_or(true);
  return study;
}

// Returns one of four outcomes. No results version gives a note only. A different results version
// refuses. The same version but another build gives a note. The same build gives an empty message.
PlanningBuildCheck check_planning_build(const std::filesystem::path& dir, const StudyPlan& recorded) {
  const std::string here = batch_build();
  // Plans of the first versions name the program only.
  const std::string planned_by = recorded.build.empty() ? recorded.program : recorded.build;
  if (!recorded.results_version)
    return {false, dir.string() + " was planned by " + planned_by +
                       ", which recorded no results version; the study goes on as before, and each run records "
                       "the build that ran it"};
  if (*recorded.results_version != kResultsVersion)
    return {true, dir.string() + " was planned by " + planned_by + "; this is " + here +
                      ", whose runs come out differently (another results version): it may not add runs to the "
                      "study, go on with them or collect them; nothing was changed"};
  if (recorded.build != here)
    return {false, dir.string() + " was planned by " + planned_by + "; this is " + here +
                       ", of the same results version: its runs come out the same, and each records the build "
                       "that ran it"};
  return {};
}

// Normalises text to what parse_plan rebuilds: "x" and "x\n" both give "x\n", and "" stays "".
std::string recorded_settings_text(const std::string& text) {
  std::string recorded;
  for (const std::string& line : lines_of(text)) recorded += line + "\n";
  return recorded;
}

// Optional lines (build, results version, checkpoint every, settings file) appear only when set.
// This keeps texts of older plans field-for-field comparable in first_plan_difference.
std::string plan_text(const StudyPlan& plan) {
  std::string t = std::string(kFirstLine) + "\n";
  t += "program: " + plan.program + "\n";
  if (!plan.build.empty()) t += "build: " + plan.build + "\n";
  if (plan.results_version) t += "results version: " + std::to_string(*plan.results_version) + "\n";
  t += std::string("decimal separator: ") + plan.decimal_separator + "\n";
  t += "first seed: " + std::to_string(plan.first_seed) + "\n";
  t += "replicates: " + std::to_string(plan.replicates) + "\n";
  t += "shards: " + std::to_string(plan.shards) + "\n";
  t += "cycles: " + (plan.cycles ? std::to_string(*plan.cycles) : kDefault) + "\n";
  t += std::string("chart: ") + (plan.chart ? "yes" : "no") + "\n";
  t += "images: " + (plan.images ? std::to_string(*plan.images) : "none") + "\n";
  t += "image name: " + plan.image_name + "\n";
  // Only when asked for, so that the plans of folders made before checkpoints existed still match.
  if (plan.checkpoint_every) t += "checkpoint every: " + std::to_string(*plan.checkpoint_every) + "\n";
  for (const KeySetting& k : plan.sets) t += "set: " + k.section + "." + k.key + "=" + k.value + "\n";
  for (const KeySweep& s : plan.sweeps) t += "sweep: " + s.section + "." + s.key + "=" + join_values(s.values) + "\n";
  if (plan.lenient_settings)
    t += std::string("settings file: ") + (*plan.lenient_settings ? kLenient : kChecked) + "\n";
  // An empty settings line becomes "settings: ". That still contains ": ", so it parses back as an
  // empty line.
  for (const std::string& line : lines_of(plan.settings_text)) t += "settings: " + line + "\n";
  return t;
}

// Names that repeat overwrite scalar fields, while "set", "sweep" and "settings" append. On
// failure, `why` gives the 1-based line number.
std::optional<StudyPlan> parse_plan(const std::string& text, std::string& why) {
  const std::vector<std::string> lines = lines_of(text);
  if (lines.empty() || lines[0] != kFirstLine) {
    why = "its first line is not \"" + std::string(kFirstLine) + "\"";
    return std::nullopt;
  }
  StudyPlan plan;
  bool has_seed = false, has_replicates = false, has_shards = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const auto colon = line.find(": ");
    const std::string name = line.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
    // A line without ": " takes the empty branch and keeps ok false, so it fails like an unknown
    // name.
    bool ok = colon != std::string::npos;
    if (!ok) {
    } else if (name == "program") {
      plan.program = value;
    } else if (name == "build") {
      plan.build = value;
    } else if (name == "results version") {
      int v = 0;
      ok = read_number(value, v) && v >= 0;
      plan.results_version = v;
    } else if (name == "settings file") {
      ok = value == kChecked || value == kLenient;
      plan.lenient_settings = value == kLenient;
    } else if (name == "decimal separator") {
      ok = value.size() == 1;
      if (ok) plan.decimal_separator = value[0];
    } else if (name == "first seed") {
      // The seed is unsigned, so text such as "-1" fails to read.
      ok = has_seed = read_number(value, plan.first_seed);
    } else if (name == "replicates") {
      ok = has_replicates = read_number(value, plan.replicates) && plan.replicates >= 1;
    } else if (name == "shards") {
      ok = has_shards = read_number(value, plan.shards) && plan.shards >= 1;
    } else if (name == "cycles") {
      if (value != kDefault) {
        int32_t c = 0;
        ok = read_number(value, c);
        plan.cycles = c;
      }
    } else if (name == "chart") {
      ok = value == "yes" || value == "no";
      plan.chart = value == "yes";
    } else if (name == "images") {
      if (value != "none") {
        int n = 0;
        ok = read_number(value, n);
        plan.images = n;
      }
    } else if (name == "image name") {
      plan.image_name = value;
    } else if (name == "checkpoint every") {
      int32_t n = 0;
      ok = read_number(value, n) && n >= 1;
      plan.checkpoint_every = n;
    } else if (name == "set") {
      KeySetting k;
      ok = split_setting(value, k.section, k.key, k.value);
      plan.sets.push_back(k);
    } else if (name == "sweep") {
      KeySweep s;
      std::string values;
      ok = split_setting(value, s.section, s.key, values);
      // Always pushes at least one value: "1,2,,3" gives {"1","2","","3"}, and an empty list gives
      // {""}.
      std::size_t start = 0;
      for (;;) {
        const auto comma = values.find(',', start);
        s.values.push_back(values.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      plan.sweeps.push_back(s);
    } else if (name == "settings") {
      // Each line regains its "\n", matching recorded_settings_text.
      plan.settings_text += value + "\n";
    } else {
      ok = false;
    }
    if (!ok) {
      why = "line " + std::to_string(i + 1) + " (\"" + line + "\") cannot be read";
      return std::nullopt;
    }
  }
  // These three fields have no fallback in the text; other fields keep their StudyPlan defaults
  // when absent.
  if (!has_seed || !has_replicates || !has_shards) {
    why = "it lacks the first seed, the replicates or the shards";
    return std::nullopt;
  }
  return plan;
}

namespace {

// A plan's lines as fields: each name with its values in order ("set" and
// "settings" have many), the names in the order they first appear.
std::vector<std::pair<std::string, std::vector<std::string>>> fields_of(const std::string& text) {
  std::vector<std::pair<std::string, std::vector<std::string>>> fields;
  for (const std::string& line : lines_of(text)) {
    const auto colon = line.find(": ");
    const std::string name = line.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
    auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
    if (field == fields.end()) field = fields.insert(fields.end(), {name, {}});
    field->second.push_back(value);
  }
  return fields;
}

std::string shown_field(const std::string& name, const std::vector<std::string>& values, std::size_t i) {
  // When one side has fewer values of a name than the other, that side shows as "nothing".
  if (i >= values.size()) return "nothing";
  return "\"" + name + (values[i].empty() && name == kFirstLine ? "" : ": " + values[i]) + "\"";
}

}  // namespace

// Compares the names of both texts, value by value, and reports the first mismatch. For example,
// recorded "first seed: 7" against now "first seed: 8" gives `"first seed: 7" there and "first
// seed: 8" here`. A third "set" line present only now gives `nothing there`.
std::string first_plan_difference(const std::string& recorded, const std::string& now) {
  const auto there = fields_of(recorded), here = fields_of(now);
  const auto values = [](const auto& fields, const std::string& name) {
    const auto f = std::find_if(fields.begin(), fields.end(), [&](const auto& x) { return x.first == name; });
    return f == fields.end() ? std::vector<std::string>() : f->second;
  };
  // A plan of version 1.0 lacks the "settings file" line, whereas every plan made by plan_of has
  // one.
  const bool recorded_by_earlier_version = values(there, "settings file").empty();
  std::vector<std::string> names;
  // Names of the current plan come first and recorded-only names after, so the reported difference
  // follows the current plan's line order.
  for (const auto& fields : {here, there})
    for (const auto& f : fields)
      if (std::find(names.begin(), names.end(), f.first) == names.end()) names.push_back(f.first);
  for (const std::string& name : names) {
    // The results version is judged by check_planning_build rather than here, and the build never
    // blocks a match.
    if (name == "build" || name == "results version" || (name == "settings file" && recorded_by_earlier_version)) continue;
    const std::vector<std::string> a = values(there, name), b = values(here, name);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
      if (i >= a.size() || i >= b.size() || a[i] != b[i])
        return shown_field(name, a, i) + " there and " + shown_field(name, b, i) + " here";
  }
  return "";
}

}  // namespace kivra::study
