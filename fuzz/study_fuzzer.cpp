// Arbitrary bytes as a study file (.kivrastudy), read as kivra-batch --study
// and the desktop's Open Study… read it. A study that is read must write one
// canonical text that reads back to the same study and the same text; its
// embedded settings must make a settings file that kivra-batch's strict
// reading takes; and its values are tried in the default settings as before
// a study runs (for studies of a few values, so an input takes milliseconds).
//
// Nothing may crash, hang or trip AddressSanitizer or
// UndefinedBehaviorSanitizer; a broken promise stops the fuzzer with a
// message and an abort.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scratch.h"
#include "settings/ini_file.h"
#include "settings/strict_settings.h"
#include "study/study_file.h"

namespace {

// The values tried at most per input.
constexpr std::size_t kMostTriedValues = 64;

using kivra::fuzz::broken;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kivra::fuzz::g_fuzzer = "study_fuzzer";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kivra::study::ReadStudy read = kivra::study::read_study_text(text, "fuzz.kivrastudy");
  if (!read.study) {
    if (read.refusal.rfind("fuzz.kivrastudy: ", 0) != 0) broken("a refusal that does not name the file: " + read.refusal);
    return 0;
  }
  const kivra::study::StudyFile& study = *read.study;
  const std::string canonical = kivra::study::study_text(study);
  const kivra::study::ReadStudy again = kivra::study::read_study_text(canonical, "canonical");
  if (!again.study) broken("the canonical text of a study is refused: " + again.refusal + "\n" + canonical);
  if (kivra::study::study_text(*again.study) != canonical) broken("the canonical text changes when read back:\n" + canonical);
  if (again.study->runs() != study.runs()) broken("the canonical text plans another number of runs");
  if (study.embedded_settings)
    if (const auto why = kivra::strict_settings_refusal(kivra::study::embedded_settings_text(*study.embedded_settings)))
      broken("embedded settings make a settings file that is refused: " + *why);

  std::size_t values = study.sets.size();
  for (const kivra::study::StudySweep& s : study.sweeps) values += s.values.size();
  if (values <= kMostTriedValues) {
    kivra::IniFile settings;
    kivra::study::study_values_refusal(study, settings, '.', "fuzz.kivrastudy");
  }
  return 0;
}
