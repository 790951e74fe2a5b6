#pragma once
// kivra-batch --study FILE: a study file stands for the options it gives
// (--settings, --set, --sweep, --design, --range, --common-seeds,
// --replicates or --until-ci and --max-replicates, --seed, --cycles,
// --checkpoint-every, --chart, --images), so that it runs exactly what those
// options would run and its folder is theirs. Options given beside --study
// are read as they would be on their own: --cycles, --seed and the like
// replace the study's, --set and --sweep add to its keys (a key the study
// already has is refused as given twice), --jobs and --shard split its work.

#include <optional>
#include <string>
#include <vector>

#include "study/study.h"

namespace kivra::batch {

struct StudyArguments {
  std::vector<std::string> args;  // the command line without --study, the study's options first
  // The study's embedded settings, which its runs read in place of a
  // settings file; their name in messages is the study file's.
  std::optional<study::EmbeddedSettings> embedded_settings;
  // "FILE: line N: KEY: why" when the study file is refused; "" otherwise.
  std::string refusal;
};

// The command line with --study FILE (or --study=FILE) replaced by the
// options the study gives; the command line as it is without --study.
// The values the study gives its keys are tried in the settings it names or
// embeds (or in those given with --settings beside it) before anything runs,
// and one no run could start with is refused with its line.
StudyArguments study_arguments(const std::vector<std::string>& args);

}  // namespace kivra::batch
