#pragma once
// Whether runs can start with given values of a study's keys, asked before
// anything runs: the values are set in the study's settings, which are read
// and applied as a run reads and applies them (the options dialog's hidden OK,
// its fifteen checks, the engine's refusals). A value that the options dialog
// would quietly change (a trait of 55 applied as 60, an agents count cut to
// what the world holds, a negative cost made positive) is refused too: the
// run would not be the one its plan and runs.tsv record.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "study/key_range.h"

namespace kivra {
class IniFile;
struct Simulation;
}  // namespace kivra

namespace kivra::study {

class SettingsProbe {
 public:
  // `settings`: the settings file as every run of the study reads it, with
  // the study's fixed keys set. The probe sets the varied keys in it, so
  // every probe sets the same keys and replaces the values of the last.
  // The decimal separator is the tables' (the mutation text is read with it).
  SettingsProbe(IniFile& settings, char decimal_separator);
  ~SettingsProbe();
  SettingsProbe(const SettingsProbe&) = delete;
  SettingsProbe& operator=(const SettingsProbe&) = delete;

  // Why no run can start as planned with these values of the keys, naming the
  // values ("pd.DC=2 pd.CC=3: The payoff for DC must be bigger than the payoff
  // for CC."); nothing when runs can.
  std::optional<std::string> refusal(const std::vector<SweptKey>& keys, const Point& values);

 private:
  IniFile& settings_;
  char decimal_separator_;
  std::unique_ptr<Simulation> sim_;  // made once: a simulation is large
};

// Why the ranges reach values that no run can start with, or that the
// options dialog would change. The options' checks are each a bound on a sum
// of keys, so a box of ranges passes them all when its corners do: every
// corner is tried, then every integer of each integer range of at most
// kMostProbedValues values (the lists of the options dialog are shorter),
// with the others at their low ends, for the values the options dialog would
// change. Nothing when the ranges are fine. With more than kMostCornerKeys
// keys (a probe takes some 20 microseconds) nothing is tried here, and the
// caller's check of every point before anything runs is what refuses.
inline constexpr std::size_t kMostCornerKeys = 10;
inline constexpr double kMostProbedValues = 128;
std::optional<std::string> ranges_refusal(const std::vector<KeyRange>& ranges, SettingsProbe& probe);

}  // namespace kivra::study
