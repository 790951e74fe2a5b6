/*
 * Gives the check boxes and lists of the options dialog their captions and builds the table of
 * settings keys a study may vary. Each entry pairs a section and key of the settings file with a
 * dialog page and the label of its control. Fields take both page and label from option_checks,
 * while boxes and lists, having no page lookup, name their page in the table. Each label loses a
 * trailing colon if it has one.
 */
#include "settings/option_keys.h"

namespace kivra {

namespace {

using B = OptionsBox;
using F = OptionsField;
using L = OptionsList;
using P = OptionsPage;

// Only one final colon is removed: "Save images of the World:" becomes "Save images of the World";
// a label without one, or an empty one, is returned unchanged.
std::string without_colon(std::string_view label) {
  std::string text(label);
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

OptionKey field_key(const char* section, const char* key, F field) {
  return {section, key, page_of(field), without_colon(field_label(field))};
}
// Boxes and lists are told their page here, as only fields have page_of.
OptionKey box_key(const char* section, const char* key, P page, B box) {
  return {section, key, page, without_colon(box_label(box))};
}
OptionKey list_key(const char* section, const char* key, P page, L list) {
  return {section, key, page, without_colon(list_label(list))};
}

}  // namespace

std::string_view box_label(OptionsBox box) {
  switch (box) {
    case B::show_world: return "Show World";
    case B::once_a_cycle: return "Update only once a cycle";
    case B::show_bold_veng: return "Show Boldness x Vengefulness";
    case B::show_news: return "Show News";
    case B::show_history: return "Show History";
    case B::play_sound: return "Play a sound when finishing";
    case B::save_details: return "Save detailed table";
    case B::save_summary: return "Save summary";
    case B::save_onecycle: return "Save one cycle";
    case B::save_images: return "Save images of the World:";
    case B::die_after_repro: return "Agents die immediately after reproducing";
    case B::recognize_rel: return "Agents can recognize relatives";
    case B::trust_game: return "Trust Game";
    case B::t_best: return "Towards the best neighbor";
    case B::av_worst: return "Avoiding the worst neighbor";
    case B::norms: return "Norms";
    case B::metanorms: return "Metanorms";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

std::string_view list_label(OptionsList list) {
  switch (list) {
    // The leading blank of this label survives without_colon, which trims only a colon.
    case L::delay: return " Delay (milliseconds)";
    case L::bold: return "Boldness";
    case L::veng: return "Vengefulness";
    case L::grat: return "Gratefulness";
    case L::remb: return "Remembrance";
    case L::v_vr: return "Range of vision of vigilante agent:";
  }
  return "";
}

// Built once, on the first call. The sections are "general", "pd" and "ca", so a key's name()
// reads like "ca.enf_c". The v_vr label loses its colon here and becomes "Range of vision of
// vigilante agent".
const std::vector<OptionKey>& option_keys() {
  static const std::vector<OptionKey> table = {
      field_key("general", "ini_n_agents", F::ini_n_agents),
      field_key("general", "w_height", F::w_height),
      field_key("general", "w_width", F::w_width),
      field_key("general", "malthus_max", F::malthus_max),
      field_key("general", "malthus_rate", F::malthus_rate),
      field_key("general", "repro_age", F::repro_age),
      field_key("general", "repro_std", F::repro_std),
      field_key("general", "age", F::age),
      field_key("general", "age_std", F::age_std),
      box_key("general", "die_after_repro", P::general_2, B::die_after_repro),
      field_key("general", "mutation", F::mutation),
      box_key("general", "recognize_rel", P::general_2, B::recognize_rel),
      field_key("general", "wealth_to_rel", F::wealth_to_rel),
      field_key("general", "wealth_to_socty", F::wealth_to_socty),
      box_key("pd", "trust_game", P::prisoners_dilemma, B::trust_game),
      box_key("pd", "t_best", P::prisoners_dilemma, B::t_best),
      box_key("pd", "av_worst", P::prisoners_dilemma, B::av_worst),
      field_key("pd", "DC", F::DC),
      field_key("pd", "CC", F::CC),
      field_key("pd", "DD", F::DD),
      field_key("pd", "CD", F::CD),
      list_key("pd", "bold", P::prisoners_dilemma, L::bold),
      list_key("pd", "veng", P::prisoners_dilemma, L::veng),
      list_key("pd", "grat", P::prisoners_dilemma, L::grat),
      list_key("pd", "remb", P::prisoners_dilemma, L::remb),
      field_key("ca", "cost_coop", F::cost_coop),
      field_key("ca", "socty_gain", F::socty_gain),
      box_key("ca", "norms", P::collective_action, B::norms),
      box_key("ca", "metanorms", P::collective_action, B::metanorms),
      list_key("ca", "v_vr", P::collective_action, L::v_vr),
      field_key("ca", "punishment", F::punishment),
      field_key("ca", "enf_c", F::enf_c),
  };
  // Returned by reference to the static, so callers may keep references to its entries.
  return table;
}

}  // namespace kivra
