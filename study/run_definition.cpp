/*
 * Describes a run as tab-separated lines and compares two such descriptions. define_run sums the
 * settings text as a plan records it and lists the files the run will save. definition_lines
 * writes the fields in one fixed order, so equal runs give equal text. Records and checkpoints
 * carry that text; is_definition_line picks those lines back out of a record by their names, and
 * first_definition_difference names the first line where two texts part.
 */
#include "study/run_definition.h"

#include <algorithm>
#include <cstdio>

#include "study/folder_files.h"
#include "drawing/history_png.h"
#include "study/run_folder.h"
#include "study/study_plan.h"
#include "study/text_fields.h"
#include "engine/build_identity.h"
#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"

namespace kivra::study {

namespace {

// The names definition_lines writes; is_definition_line accepts a line only when the part before
// its tab is one of these.
constexpr const char* kNames[] = {"run", "seed", "settings", "set", "sweep", "cycles", "saves"};

// Joins the names of the files the run will write with ", " in a fixed order, or gives "nothing";
// since the text is part of the definition, two runs that save different files never match.
std::string saved_files(const Study& study, const TSimParams& p) {
  std::vector<std::string> files;
  if (p.save_details) files.push_back(kDetailedTableName);
  if (p.save_summary) files.push_back(kRunSummaryName);
  if (p.save_onecycle) files.push_back(std::string(kOneCycleTableName) + " of cycle " + std::to_string(p.cycletosave));
  if (study.chart) files.push_back(drawing::kHistoryChartFile);
  if (study.images)
    files.push_back(std::to_string(*study.images) + " pictures " + image_name_of(study) + "_CYCLE.bmp");
  if (files.empty()) return "nothing";
  std::string text;
  // The separator goes before every name but the first, so one file gives its name alone.
  for (std::size_t i = 0; i < files.size(); ++i) text += (i ? ", " : "") + files[i];
  return text;
}

// "name\tvalue" shown as "name: value".
std::string shown(const std::string& line) {
  const auto tab = line.find('\t');
  // A line without a tab is shown whole; "seed\t8" becomes "\"seed: 8\"" with the quotes.
  return "\"" + (tab == std::string::npos ? line : line.substr(0, tab) + ": " + line.substr(tab + 1)) + "\"";
}

}  // namespace

std::string batch_build() { return build_identity_line("kivra-batch"); }

std::string batch_program() { return "kivra-batch " + build_identity().version; }

RunDefinition define_run(std::optional<std::size_t> index, int64_t seed, const std::string& settings_text,
                         const Study& study, const std::vector<KeySetting>& swept,
                         const TSimParams& params) {
  RunDefinition run;
  run.index = index;
  run.seed = seed;
  // The text as a plan records it, so that a run defined from the file and
  // one defined from its plan agree.
  const FileSum sum = sum_of_text(recorded_settings_text(settings_text));
  // Eight hex digits plus the terminating null; the zero padding gives the CRC eight characters
  // even when its high digits are 0.
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", sum.crc);
  run.settings = std::to_string(sum.size) + " bytes, CRC-32 " + crc;
  run.sets = study.sets;
  run.swept = swept;
  run.cycles = params.n_cycles;
  run.saves = saved_files(study, params);
  return run;
}

std::string definition_lines(const RunDefinition& run) {
  std::string text;
  // With no index the run line is left out, so such a definition starts at its seed.
  if (run.index) text += "run\t" + std::to_string(*run.index) + "\n";
  text += "seed\t" + std::to_string(run.seed) + "\n";
  text += "settings\t" + run.settings + "\n";
  for (const KeySetting& k : run.sets) text += "set\t" + k.section + "." + k.key + "=" + k.value + "\n";
  for (const KeySetting& k : run.swept) text += "sweep\t" + k.section + "." + k.key + "=" + k.value + "\n";
  text += "cycles\t" + std::to_string(run.cycles) + "\n";
  text += "saves\t" + run.saves + "\n";
  return text;
}

bool is_definition_line(const std::string& line) {
  const std::string name = line.substr(0, line.find('\t'));
  for (const char* n : kNames)
    if (name == n && line.size() > name.size()) return true;
  return false;
}

std::string first_definition_difference(const std::string& one, const std::string& one_name,
                                        const std::string& other, const std::string& other_name) {
  const std::vector<std::string> a = split_text(one, '\n'), b = split_text(other, '\n');
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    // A line past the end of a text, or an empty one, counts as "nothing", so a line one text has
    // and the other lacks is reported against "nothing".
    const std::string x = i < a.size() && !a[i].empty() ? shown(a[i]) : "nothing";
    const std::string y = i < b.size() && !b[i].empty() ? shown(b[i]) : "nothing";
    if (x != y) return x + " in " + one_name + ", " + y + " in " + other_name;
  }
  return "";
}

}  // namespace kivra::study
