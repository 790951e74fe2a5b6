#pragma once
// The keys of the settings file that a study may vary, as the options dialog
// shows them: the page that holds each one and the label of the control that
// edits it. The options dialog takes its boxes' captions and its lists'
// labels from here, and the study dialog lists the keys by these labels, so
// that a researcher finds a setting under the name the options gave it.

#include <string>
#include <string_view>
#include <vector>

#include "settings/option_checks.h"
#include "settings/options_model.h"

namespace kivra {

// The caption of a check box: "Norms", "Save detailed table", ...
std::string_view box_label(OptionsBox box);
// The label beside a list: "Boldness", "Range of vision of vigilante agent:", ...
std::string_view list_label(OptionsList list);

struct OptionKey {
  const char* section;  // as the settings file spells it
  const char* key;
  OptionsPage page;
  std::string label;  // the control's label, without a trailing colon

  std::string name() const { return std::string(section) + "." + key; }  // "pd.DC"
};

// The keys a study may vary (those of the model, not of the windows or the
// tables), page by page in the options dialog's order, each page's in the
// order its controls stand.
const std::vector<OptionKey>& option_keys();

}  // namespace kivra
