#pragma once
// A study saved as one small text file (NAME.kivrastudy) that a researcher
// can read and edit by hand:
//
//   # Norms against metanorms: does punishing those who spare defectors help?
//   [study]
//   name = Norms against metanorms
//   settings = base.ini            ; a settings file, relative to the study file
//   replicates = 4
//   first_seed = 100
//   cycles = 300
//   checkpoint_every = 100
//   charts = yes                   ; each run's history chart
//   pictures = 2                   ; pictures of the world per run
//
//   [set]                          ; keys given one value for every run
//   general.save_details = 1
//
//   [sweep]                        ; keys given several, one run per combination
//   ca.metanorms = 0,1
//   ca.v_vr = 2..10 step 4         ; the same as 2,6,10
//
//   [settings]                     ; or, instead of a settings file, the
//   general.w_width = 12           ; settings embedded (the defaults but these)
//
// A study of a sampled design gives the design and its keys' ranges in
// place of [sweep]:
//
//   [study]
//   design = sensitivity:64        ; or latin-hypercube:N, sobol:N (grid: [sweep])
//   common_seeds = yes             ; replicate r of every point has seed first_seed + r
//
// Replicates added in rounds until an outcome is known closely enough take
// the place of replicates:
//
//   until_ci = C_in_CA=0.02        ; the 95 % interval at most 0.02 either side
//   max_replicates = 50            ; the most replicates a point runs
//
//   [range]
//   pd.DC = 2..12
//   general.mutation = log:0.001..0.1
//
// Every key of [study] may be left out (one replicate; the seed, the cycles
// and the settings as kivra-batch takes them without the matching option).
// A study file is read strictly: what a reader could mistake is refused,
// naming the file, the line and the key. A study written back is one
// canonical text, so the same study always gives the same bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/design.h"
#include "study/key_range.h"
#include "study/study.h"

namespace kivra {
class IniFile;
}

namespace kivra::study {

inline constexpr const char* kStudyFileExtension = ".kivrastudy";

// The most replicates and pictures per run a study may ask for (kivra-batch's
// own bounds, which its --replicates and --images options share).
inline constexpr int kMostReplicates = 1000000;
inline constexpr int kMostPictures = 127;
// The most values one swept key may take.
inline constexpr std::size_t kMostSweptValues = 1000000;

// A key of the settings file given one value ("pd.DC = 6").
struct StudySetting {
  std::string section;  // as written; the settings file matches names without regard to case
  std::string key;
  std::string value;
  int line = 0;  // where the study file gives it; 0 for a study made in memory
};

// "FROM..TO step STEP": FROM, FROM + STEP, ... up to TO, as written.
struct ArithmeticList {
  std::string from, to, step;
};

// A key and the values the study sweeps it over, in order.
struct StudySweep {
  std::string section;
  std::string key;
  std::vector<std::string> values;      // every value, as the settings file will hold it
  std::optional<ArithmeticList> steps;  // how the file wrote them, when not as a list
  int line = 0;
};

// A key a sampled design draws over ("pd.DC = 2..12").
struct StudyRange {
  KeyRange range;
  int line = 0;
};

struct StudyFile {
  std::string name;
  // The settings the runs start from: a settings file (as written, relative
  // to the study file's folder), or the settings embedded (the defaults but
  // the keys given, maybe none); neither: the desktop program's file, as
  // kivra-batch reads it.
  std::optional<std::string> settings_file;
  std::optional<std::vector<StudySetting>> embedded_settings;
  std::vector<StudySetting> sets;
  std::vector<StudySweep> sweeps;
  Design design;                   // grid: the sweeps' values; else points drawn over `ranges`
  std::vector<StudyRange> ranges;
  bool common_seeds = false;
  int replicates = 1;
  // Replicates until sure: the rule, whose max_replicates replaces `replicates`.
  std::optional<UntilSure> until_sure;
  std::optional<uint32_t> first_seed;
  std::optional<int32_t> cycles;
  std::optional<int32_t> checkpoint_every;
  bool charts = false;
  std::optional<int> pictures;

  // The runs it plans: the swept values' combinations (or the design's
  // points) times the replicates (or the most a point may run until sure).
  std::size_t runs() const;
  // The run indices each point owns.
  int block() const { return until_sure ? until_sure->max_replicates : replicates; }
};

struct ReadStudy {
  std::optional<StudyFile> study;
  // "FILE: line N: KEY: why" (or "FILE: why" for the file as a whole); empty
  // when the study was read.
  std::string refusal;
};

// The values of a swept key as a study file writes them ("4,8,12" or
// "2..12 step 2"), or why the key cannot be swept over them: a key the
// settings file does not have, a value it cannot hold, an empty list, a
// value given twice. The sweep's line is 0.
struct ReadSweep {
  std::optional<StudySweep> sweep;
  std::string refusal;
};
ReadSweep read_sweep(const std::string& section, const std::string& key, const std::string& values);

// Reads M, the most replicates a point runs until sure, into the rule; "" or
// why not (a whole number, at least the rule's round size).
std::string read_max_replicates(const std::string& text, UntilSure& rule);

// Reads a study file's text; `file_name` names it in refusals.
ReadStudy read_study_text(std::string_view text, const std::string& file_name);
// Reads the file: only a regular text file of reasonable size.
ReadStudy read_study_file(const std::filesystem::path& path);

// The study as its canonical text: [study]'s keys in a fixed order (only
// those given), then [set], [sweep] and the embedded settings in the study's
// order. read_study_text gives the same study back.
std::string study_text(const StudyFile& study);

// The embedded settings as a settings file's text: a [section] each, in the
// order the study first names them, and its keys as KEY=VALUE lines.
std::string embedded_settings_text(const std::vector<StudySetting>& settings);

// The settings file the study names, resolved against the study file's folder.
std::filesystem::path settings_path(const StudyFile& study, const std::filesystem::path& study_file);

// What a study file runs, as the runner takes it: the study (its embedded
// settings named after the file in messages) and the settings file it names
// (nothing when it embeds its settings or leaves them to the program's file).
// The same study that kivra-batch --study FILE runs without other options.
struct RunnableStudy {
  Study study;
  std::optional<std::filesystem::path> settings_file;
};
RunnableStudy runnable_study(const StudyFile& study, const std::filesystem::path& study_file);

// Why a value the study gives a key is one no run could start with, or one
// the options would change when applied (a trait of 55 taken as 60), naming
// `file_name`, the value's line and its key. Each value is tried in
// `settings` (the file the runs read; its keys are changed) with the study's
// other keys at their first value: the value's own range, not yet every
// combination (see SettingsProbe for those). Nothing when every value passes.
std::optional<std::string> study_values_refusal(const StudyFile& study, IniFile& settings, char decimal_separator,
                                                const std::string& file_name);

// Why a combination of the swept values is one no run could start with,
// naming the first such combination by its values; every combination is
// tried in `settings` with the study's set keys and cycles. Nothing when
// every run could start.
std::optional<std::string> combinations_refusal(const StudyFile& study, IniFile& settings, char decimal_separator);

}  // namespace kivra::study
