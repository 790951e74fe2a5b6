#include "app/batch/study_arguments.h"

#include <algorithm>

#include "settings/ini_file.h"
#include "study/settings_snapshot.h"
#include "study/study_file.h"

namespace kivra::batch {

namespace {

constexpr const char* kStudy = "--study";

// Whether the option is on the command line, alone or as --option=VALUE.
bool given(const std::vector<std::string>& args, const std::string& option) {
  return std::any_of(args.begin(), args.end(),
                     [&](const std::string& a) { return a == option || a.rfind(option + "=", 0) == 0; });
}

}  // namespace

StudyArguments study_arguments(const std::vector<std::string>& args) {
  StudyArguments out;
  std::vector<std::string> beside;
  std::string file;
  int studies = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == kStudy && i + 1 < args.size()) {
      file = args[++i];
      ++studies;
    } else if (args[i].rfind(std::string(kStudy) + "=", 0) == 0) {
      file = args[i].substr(std::string(kStudy).size() + 1);
      ++studies;
    } else {
      beside.push_back(args[i]);
    }
  }
  if (studies == 0) {
    out.args = args;  // a lone --study without a file is CLI11's to refuse
    return out;
  }
  if (studies > 1) {
    out.refusal = "--study is given twice; run one study at a time";
    return out;
  }
  if (file.empty()) {
    out.refusal = "--study needs a name, not an empty text";
    return out;
  }
  for (const char* other : {"--resume", "--collect"})
    if (given(beside, other)) {
      out.refusal = std::string("--study plans runs, and ") + other + " works on a folder that exists; give one";
      return out;
    }

  const study::ReadStudy read = study::read_study_file(file);
  if (!read.study) {
    out.refusal = read.refusal;
    return out;
  }
  study::StudyFile s = *read.study;

  // The study's options, then those given beside it; the study's own give
  // way to an option given beside it that can be given only once.
  std::vector<std::string> own;
  const auto add = [&](const std::string& option, const std::string& value) {
    if (!given(beside, option)) own.insert(own.end(), {option, value});
  };
  if (s.settings_file) add("--settings", study::settings_path(s, file).string());
  // Embedded settings are held in memory, for the values' check below.
  study::SettingsSnapshot embedded;
  if (s.embedded_settings && !given(beside, "--settings")) {
    out.embedded_settings = study::EmbeddedSettings{study::embedded_settings_text(*s.embedded_settings),
                                                    file + " [settings]"};
    if (std::string why = embedded.hold(out.embedded_settings->text, out.embedded_settings->name); !why.empty()) {
      out.refusal = why;
      return out;
    }
  }
  for (const study::StudySetting& k : s.sets) own.insert(own.end(), {"--set", k.section + "." + k.key + "=" + k.value});
  for (const study::StudySweep& w : s.sweeps) {
    std::string values;
    for (const std::string& v : w.values) values += (values.empty() ? "" : ",") + v;
    own.insert(own.end(), {"--sweep", w.section + "." + w.key + "=" + values});
  }
  if (s.design.kind != study::DesignKind::grid) add("--design", study::design_text(s.design));
  for (const study::StudyRange& r : s.ranges) own.insert(own.end(), {"--range", study::range_text(r.range)});
  if (s.common_seeds && !given(beside, "--common-seeds")) own.push_back("--common-seeds");
  if (s.replicates != 1) add("--replicates", std::to_string(s.replicates));
  if (s.until_sure) {
    add("--until-ci", study::until_ci_text(*s.until_sure));
    add("--max-replicates", std::to_string(s.until_sure->max_replicates));
  }
  if (s.first_seed) add("--seed", std::to_string(*s.first_seed));
  if (s.cycles) add("--cycles", std::to_string(*s.cycles));
  if (s.checkpoint_every) add("--checkpoint-every", std::to_string(*s.checkpoint_every));
  if (s.charts && !given(beside, "--chart")) own.push_back("--chart");
  if (s.pictures) add("--images", std::to_string(*s.pictures));

  // Each value the study gives is tried in the settings the runs will read,
  // when the study (or --settings beside it) says which; with the desktop
  // program's file, every combination is still checked before anything runs.
  std::string settings_file = out.embedded_settings ? embedded.source().read_from.string() : "";
  for (std::size_t i = 0; i + 1 < own.size(); ++i)
    if (own[i] == "--settings") settings_file = own[i + 1];
  for (std::size_t i = 0; i + 1 < beside.size(); ++i)
    if (beside[i] == "--settings") settings_file = beside[i + 1];
  if (!settings_file.empty()) {
    if (given(beside, "--cycles")) s.cycles.reset();
    IniFile settings;
    // A file that cannot be read is refused, with its reason, where the runs read it.
    if (settings.load(settings_file))
      if (std::optional<std::string> why = study::study_values_refusal(s, settings, '.', file)) {
        out.refusal = *why;
        return out;
      }
  }
  out.args = own;
  out.args.insert(out.args.end(), beside.begin(), beside.end());
  return out;
}

}  // namespace kivra::batch
