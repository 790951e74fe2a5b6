#include "settings/options_model.h"

#include <algorithm>
#include <cmath>

#include "settings/number_text.h"

namespace kivra {

const std::array<int, 9> kDelayEntries = {0, 10, 20, 50, 100, 200, 300, 600, 1000};

int list_size(OptionsList list) {
  switch (list) {
    case OptionsList::delay: return static_cast<int>(kDelayEntries.size());
    case OptionsList::v_vr: return 5;
    default: return 11;
  }
}

namespace {

int index(OptionsField f) { return static_cast<int>(f); }
int index(OptionsBox b) { return static_cast<int>(b); }
int index(OptionsList l) { return static_cast<int>(l); }

// A trait percentage as a list position: tenths, halves to the even neighbour.
int trait_position(int percent) { return static_cast<int>(std::nearbyint(percent / 10.0)); }

}  // namespace

OptionsModel::OptionsModel() {
  using F = OptionsField;
  // The fields as the dialog was designed: the program's default values.
  const std::pair<F, const char*> initial_texts[] = {
      {F::w_height, "22"},    {F::w_width, "22"},       {F::ini_n_agents, "100"}, {F::n_cycles, "1200"},
      {F::cycletosave, "2"},  {F::image_every, "4"},    {F::image_name, "world"}, {F::malthus_max, "50"},
      {F::malthus_rate, "20"}, {F::seed, "0"},          {F::repro_age, "25"},     {F::repro_std, "5"},
      {F::age, "60"},         {F::age_std, "10"},       {F::mutation, "0.02"},    {F::wealth_to_rel, "0"},
      {F::wealth_to_socty, "0"}, {F::DC, "5"},          {F::CC, "3"},             {F::DD, "0"},
      {F::CD, "-3"},          {F::cost_coop, "4"},      {F::socty_gain, "6"},     {F::punishment, "4"},
      {F::enf_c, "3"},
  };
  for (const auto& [f, t] : initial_texts) field(f) = t;

  using B = OptionsBox;
  for (B b : {B::show_world, B::show_bold_veng, B::show_news, B::show_history, B::play_sound, B::trust_game,
              B::t_best, B::av_worst, B::norms, B::metanorms})
    box(b) = true;

  // Preselected before the settings are read.
  lists_[index(OptionsList::delay)] = 5;  // "200"
  for (OptionsList l : {OptionsList::bold, OptionsList::veng, OptionsList::grat, OptionsList::remb})
    lists_[index(l)] = 5;
  lists_[index(OptionsList::v_vr)] = 2;
}

const std::string& OptionsModel::text(OptionsField f) const { return texts_[index(f)]; }

bool OptionsModel::checked(OptionsBox b) const { return boxes_[index(b)]; }

int OptionsModel::position(OptionsList l) const { return lists_[index(l)]; }

std::string OptionsModel::entry(OptionsList l) const {
  const int pos = position(l);
  if (pos < 0) return "";
  if (l == OptionsList::delay) return std::to_string(kDelayEntries[pos]);
  return std::to_string(pos);
}

bool OptionsModel::enabled(OptionsField f) const {
  switch (f) {
    case OptionsField::age:
    case OptionsField::age_std: return !checked(OptionsBox::die_after_repro);
    case OptionsField::wealth_to_rel:
    case OptionsField::wealth_to_socty: return checked(OptionsBox::recognize_rel);
    case OptionsField::punishment:
    case OptionsField::enf_c: return checked(OptionsBox::norms);
    default: return true;
  }
}

bool OptionsModel::enabled(OptionsBox b) const {
  switch (b) {
    case OptionsBox::once_a_cycle: return checked(OptionsBox::show_world);
    case OptionsBox::t_best:
    case OptionsBox::av_worst: return intentional_;
    case OptionsBox::metanorms: return checked(OptionsBox::norms);
    default: return true;
  }
}

bool OptionsModel::enabled(OptionsList l) const {
  return l == OptionsList::v_vr ? checked(OptionsBox::norms) : true;
}

bool OptionsModel::shown(OptionsField f) const {
  switch (f) {
    case OptionsField::seed: return choose_seed_;
    case OptionsField::cycletosave: return checked(OptionsBox::save_onecycle);
    case OptionsField::image_every:
    case OptionsField::image_name: return checked(OptionsBox::save_images);
    default: return true;
  }
}

std::string OptionsModel::conversion_error(OptionsField f) {
  error_field_ = f;
  return not_an_integer_in(f, field(f));
}

std::optional<std::string> OptionsModel::set_text(OptionsField f, const std::string& t) {
  if (field(f) == t) return std::nullopt;
  note_.clear();
  field(f) = t;
  switch (f) {
    case OptionsField::w_height:
    case OptionsField::w_width: return world_side_changed(f);
    case OptionsField::ini_n_agents: return agents_field_changed();
    default: return std::nullopt;
  }
}

// The world's size bounds the first population: the agents slider's maximum
// is the share of the cells that the occupied-space field allows, over 110
// rather than 100 so that the first population stays below the Malthusian limit.
std::optional<std::string> OptionsModel::world_side_changed(OptionsField side) {
  const std::string& own = field(side);
  if (own.empty()) return std::nullopt;
  const std::optional<long long> v = to_integer(own);
  if (!v) return conversion_error(side);
  long long value = *v;
  if (value < 0) value = side == OptionsField::w_height ? 0 : 1;
  if (value > 100) value = 100;
  if (value != *v) {
    field(side) = std::to_string(value);
    note_ = std::string(field_label(side)) + ": " + std::to_string(*v) + " became " + std::to_string(value) +
            (value == 100 ? ", the largest side of a world." : ", as a side cannot be negative.");
  }

  const std::optional<long long> h = to_integer(field(OptionsField::w_height));
  if (!h) return conversion_error(OptionsField::w_height);
  const std::optional<long long> w = to_integer(field(OptionsField::w_width));
  if (!w) return conversion_error(OptionsField::w_width);
  const std::optional<long long> pct = to_integer(field(OptionsField::malthus_max));
  if (!pct) return conversion_error(OptionsField::malthus_max);
  // A negative percentage would give a slider that ends below its start.
  const double most = std::nearbyint(double(*h) * double(*w) * double(*pct) / 110.0);
  agents_max_ = static_cast<int>(std::clamp(most, 0.0, 1e9));
  const int before = agents_slider_;
  set_agents_slider(agents_memo_);
  // The count the user chose is kept, and comes back when the world grows.
  if (agents_slider_ < before || agents_slider_ < agents_memo_)
    note_ = "Number of Agents: a world of " + field(OptionsField::w_width) + " x " + field(OptionsField::w_height) +
            " cells at " + field(OptionsField::malthus_max) + " % occupied space takes at most " +
            std::to_string(agents_max_) + " agents at the start" +
            (agents_memo_ > agents_slider_ ? "; " + std::to_string(agents_memo_) + " comes back when it grows." : ".");
  else if (agents_slider_ > before && agents_slider_ == agents_memo_)
    note_ = "Number of Agents: " + std::to_string(agents_memo_) + " again, as chosen.";

  // The side's slider follows; it writes its position back into the field,
  // which only rewrites a number typed with leading zeros.
  int& slider = side == OptionsField::w_height ? height_slider_ : width_slider_;
  if (slider != value) {
    slider = static_cast<int>(value);
    return set_text(side, std::to_string(value));
  }
  return std::nullopt;
}

// The slider limits every position to its range; a move shows in the field,
// and is remembered as the user's choice while the agents controls have the
// keyboard focus.
void OptionsModel::set_agents_slider(int position) {
  position = std::clamp(position, 0, agents_max_);
  if (position == agents_slider_) return;
  agents_slider_ = position;
  if (agents_focused()) agents_memo_ = position;
  set_text(OptionsField::ini_n_agents, std::to_string(position));
}

std::optional<std::string> OptionsModel::agents_field_changed() {
  if (agents_focused()) agents_memo_ = agents_slider_;
  const std::string& t = field(OptionsField::ini_n_agents);
  if (t.empty()) {
    // The slider goes to 0 and the field stays empty for the user to type in.
    agents_slider_ = 0;
    if (agents_focused()) agents_memo_ = 0;
    return std::nullopt;
  }
  const std::optional<long long> v = to_integer(t);
  if (!v) return conversion_error(OptionsField::ini_n_agents);
  const int limited = static_cast<int>(std::clamp<long long>(*v, 0, agents_max_));
  set_agents_slider(limited);
  // A number beyond the slider's range is replaced by the limit even when
  // the slider already stood there.
  if (limited != *v) {
    note_ = "Number of Agents: " + std::to_string(*v) + " became " + std::to_string(limited) +
            ", the most this world takes at the start.";
    field(OptionsField::ini_n_agents) = std::to_string(limited);
  }
  return std::nullopt;
}

std::optional<std::string> OptionsModel::move_height_slider(int position) {
  position = std::clamp(position, 0, 100);
  if (position == height_slider_) return std::nullopt;
  height_slider_ = position;
  return set_text(OptionsField::w_height, std::to_string(position));
}

std::optional<std::string> OptionsModel::move_width_slider(int position) {
  position = std::clamp(position, 0, 100);
  if (position == width_slider_) return std::nullopt;
  width_slider_ = position;
  return set_text(OptionsField::w_width, std::to_string(position));
}

void OptionsModel::move_agents_slider(int position) { set_agents_slider(position); }


void OptionsModel::set_checked(OptionsBox b, bool on) {
  if (box(b) == on) return;
  box(b) = on;
  box_clicked(b);
}

// Enabled and shown states follow the boxes directly (see enabled and
// shown); what remains are the boxes that change other boxes.
void OptionsModel::box_clicked(OptionsBox b) {
  switch (b) {
    case OptionsBox::norms:
    case OptionsBox::metanorms:
      // Metanorms punish those who fail to punish: without norms there are none.
      if (!checked(OptionsBox::norms)) set_checked(OptionsBox::metanorms, false);
      break;
    case OptionsBox::t_best:
    case OptionsBox::av_worst:
      // An intentional move needs at least one of its two aims.
      if (!checked(OptionsBox::t_best) && !checked(OptionsBox::av_worst)) set_intentional(false);
      break;
    default: break;
  }
}

void OptionsModel::select(OptionsList l, int pos) {
  lists_[index(l)] = pos >= 0 && pos < list_size(l) ? pos : -1;
}

void OptionsModel::set_flat(bool flat) { flat_ = flat; }
void OptionsModel::select_games(GameChoice games) { games_ = games; }
void OptionsModel::set_choose_seed(bool choose) { choose_seed_ = choose; }
void OptionsModel::set_sexual(bool sexual) { sexual_ = sexual; }

void OptionsModel::set_intentional(bool intentional) {
  if (intentional_ == intentional) return;
  intentional_ = intentional;
  movement_clicked();
}

void OptionsModel::movement_clicked() {
  if (intentional_ && !checked(OptionsBox::t_best) && !checked(OptionsBox::av_worst)) {
    set_checked(OptionsBox::t_best, true);
    set_checked(OptionsBox::av_worst, true);
  }
}

std::optional<std::string> OptionsModel::params_to_controls(const TSimParams& p) {
  using F = OptionsField;
  using B = OptionsBox;
  std::optional<std::string> first_error;
  auto text = [&](F f, long long v) {
    std::optional<std::string> e = set_text(f, std::to_string(v));
    if (e && !first_error) first_error = e;
  };

  text(F::w_height, p.w_height);
  text(F::w_width, p.w_width);
  text(F::ini_n_agents, p.ini_n_agents);
  // A delay that is not in the list leaves the list as it is.
  const auto delay = std::find(kDelayEntries.begin(), kDelayEntries.end(), p.delay);
  if (delay != kDelayEntries.end()) select(OptionsList::delay, static_cast<int>(delay - kDelayEntries.begin()));
  set_flat(p.flat);
  text(F::n_cycles, p.n_cycles);
  set_checked(B::show_world, p.show_world);
  set_checked(B::once_a_cycle, p.once_a_cycle);
  set_checked(B::show_news, p.show_news);
  set_checked(B::show_history, p.show_history);
  set_checked(B::play_sound, p.play_sound);
  set_choose_seed(p.choose_seed);
  set_checked(B::save_details, p.save_details);
  set_checked(B::save_summary, p.save_summary);
  set_checked(B::save_onecycle, p.save_onecycle);
  text(F::cycletosave, p.cycletosave);
  select_games(p.ca_only ? GameChoice::ca_only : p.pd_only ? GameChoice::pd_only : GameChoice::both);
  text(F::malthus_max, p.malthus_max);
  text(F::malthus_rate, p.malthus_rate);
  set_checked(B::recognize_rel, p.recognize_rel);
  text(F::wealth_to_rel, p.wealth_to_rel);
  text(F::wealth_to_socty, p.wealth_to_socty);
  text(F::repro_age, p.repro_age);
  text(F::repro_std, p.repro_std);
  text(F::age, p.age);
  text(F::age_std, p.age_std);
  set_text(F::mutation, p.mutation);
  set_checked(B::die_after_repro, p.die_after_repro);
  set_sexual(p.sexual);
  set_checked(B::trust_game, p.trust_game);
  set_intentional(!p.move_rand);
  set_checked(B::t_best, p.t_best);
  set_checked(B::av_worst, p.av_worst);
  text(F::DC, p.DC);
  text(F::CC, p.CC);
  text(F::DD, p.DD);
  text(F::CD, p.CD);
  // A percentage outside 0..100 leaves its list without a selection.
  select(OptionsList::veng, trait_position(p.veng));
  select(OptionsList::bold, trait_position(p.bold));
  select(OptionsList::grat, trait_position(p.grat));
  select(OptionsList::remb, trait_position(p.remb));
  text(F::cost_coop, p.cost_coop);
  text(F::socty_gain, p.socty_gain);
  set_checked(B::norms, p.norms);
  set_checked(B::metanorms, p.metanorms);
  select(OptionsList::v_vr, p.v_vr);
  text(F::punishment, p.punishment);
  text(F::enf_c, p.enf_c);
  if (first_error) {
    // A size handler stopped at a field that was not yet restored; every
    // field now holds a number, so the sliders catch up with the fields.
    world_side_changed(F::w_height);
    world_side_changed(F::w_width);
    text(F::ini_n_agents, p.ini_n_agents);
  }
  // Showing the parameters is no edit of the user's; the start-up tells
  // what it changed of the values read.
  note_.clear();
  return first_error;
}

}  // namespace kivra
