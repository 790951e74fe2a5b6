// The options dialog's OK action: normalise, check, apply.

#include <cmath>
#include <cstdlib>

#include "engine/run_checks.h"
#include "settings/number_text.h"
#include "settings/options_model.h"

namespace kivra {

namespace {

// A field read as an integer that is not one stops the action where it is
// met, with whatever was applied before left applied.
struct NotAnInteger {
  std::string message;  // "'%s' is not a valid integer value", naming the field when there is one
  std::optional<OptionsField> field;
};

// An entry of a list; a list with nothing selected has none.
long long integer(const std::string& text) {
  const std::optional<long long> v = to_integer(text);
  if (!v) throw NotAnInteger{not_an_integer_message(text), std::nullopt};
  return *v;
}

WindowTexts texts_for(GameChoice games) {
  switch (games) {
    case GameChoice::ca_only: return {"Collective Action Game", "Evolutionary CA"};
    case GameChoice::pd_only: return {"Prisoner's Dilemma Game", "Evolutionary PD"};
    case GameChoice::both: break;
  }
  return {"Collective Action and Prisoner's Dilemma", "Kivra"};
}

}  // namespace

OkOutcome OptionsModel::ok_button_click(TSimParams& p, RunState& run, char decimal_separator) {
  using F = OptionsField;
  using B = OptionsBox;
  OkOutcome out;
  WindowEffects& fx = out.effects;
  // Sets a field's text through its handler; a coupling handler's conversion
  // error stops the action like any other.
  auto put = [&](F f, const std::string& t) {
    if (std::optional<std::string> e = set_text(f, t)) throw NotAnInteger{*e, error_field_};
  };
  auto number = [&](F f) {
    const std::optional<long long> v = to_integer(text(f));
    if (!v) throw NotAnInteger{not_an_integer_in(f, text(f)), f};
    return *v;
  };

  try {
    // Phase 1: empty fields become "0"; the four costs lose their sign.
    for (F f : {F::w_height, F::w_width, F::ini_n_agents, F::seed, F::cost_coop, F::wealth_to_rel, F::malthus_max,
                F::malthus_rate, F::n_cycles, F::wealth_to_socty, F::repro_age, F::mutation, F::repro_std, F::DC,
                F::CC, F::DD, F::CD, F::socty_gain, F::punishment, F::enf_c})
      if (text(f).empty()) put(f, "0");
    for (F f : {F::cost_coop, F::socty_gain, F::punishment, F::enf_c}) put(f, std::to_string(std::llabs(number(f))));

    // Phase 2: the checks, each converting what it reads as it comes to it.
    CheckNumbers n;
    n.die_after_repro = checked(B::die_after_repro);
    for (const OptionCheck& check : option_checks()) {
      if (check.skipped_when_dying_after_reproducing && n.die_after_repro) continue;
      for (CheckedValue v : check.reads) {
        long long& slot = n.value[static_cast<int>(v)];
        if (v == CheckedValue::w_height) slot = height_slider_;
        else if (v == CheckedValue::w_width) slot = width_slider_;
        else if (v == CheckedValue::mutation) {
          // Either decimal mark reads as the user's own, and the field shows it.
          field(F::mutation) = with_decimal_separator(text(F::mutation), decimal_separator);
          n.mutation_rate = to_real(text(F::mutation), decimal_separator);
        } else slot = number(field_of(v));
      }
      if (check.fails(n)) {
        out.failure = OkFailure{std::string(check.message), false, check.page, check.field, check.number};
        return out;
      }
    }

    // Past the fifteen checks: a negative number of cycles, which would end
    // every run at once without a word.
    // (A text that is no number stops the apply where the cycles are read.)
    const std::optional<long long> cycles = to_integer(text(F::n_cycles));
    if (std::optional<std::string> refusal = cycles ? cycles_refusal(*cycles) : std::nullopt) {
      out.failure = OkFailure{*refusal, false, OptionsPage::general_1, F::n_cycles, kCyclesCheck};
      return out;
    }

    // Phase 3: apply.
    agents_memo_ = agents_slider_;
    const int old_width = p.w_width, old_height = p.w_height;

    p.w_height = static_cast<int8_t>(number(F::w_height));
    p.w_width = static_cast<int8_t>(number(F::w_width));
    p.ini_n_agents = static_cast<int16_t>(number(F::ini_n_agents));
    p.n_cycles = static_cast<int32_t>(number(F::n_cycles));
    p.age = static_cast<int16_t>(number(F::age));
    p.age_std = static_cast<int16_t>(number(F::age_std));
    p.wealth_to_rel = static_cast<int16_t>(number(F::wealth_to_rel));
    p.wealth_to_socty = static_cast<int16_t>(number(F::wealth_to_socty));
    p.malthus_max = static_cast<int8_t>(number(F::malthus_max));
    p.malthus_rate = static_cast<int8_t>(number(F::malthus_rate));

    if (checked(B::save_onecycle)) {
      const long long cycle = number(F::cycletosave);
      if (cycle > p.n_cycles) {
        out.failure = OkFailure{"The number of the cycle to be saved must be at most " + std::to_string(p.n_cycles) + ".",
                                false, OptionsPage::general_1, F::cycletosave, kCycleToSaveCheck};
        return out;
      }
      p.save_onecycle = true;
      p.cycletosave = static_cast<int32_t>(cycle);
    } else {
      p.save_onecycle = false;
    }

    p.show_world = checked(B::show_world);
    fx.world_window_shown = p.show_world;
    p.once_a_cycle = checked(B::once_a_cycle);  // counts even while disabled
    p.show_bold_veng = checked(B::show_bold_veng);
    fx.bold_veng_colours = p.show_bold_veng;

    if (checked(B::save_images)) {
      p.save_images = true;
      if (text(F::image_every).empty()) field(F::image_every) = "4";
      if (text(F::image_name).empty()) field(F::image_name) = "world";
      if (const std::optional<long long> every = to_integer(text(F::image_every))) {
        p.image_every = static_cast<int8_t>(*every);
      } else {
        field(F::image_every) = "4";
        p.image_every = 4;
      }
      p.image_name = text(F::image_name);
    } else {
      p.save_images = false;
    }

    p.DC = static_cast<int8_t>(number(F::DC));
    p.CC = static_cast<int8_t>(number(F::CC));
    p.DD = static_cast<int8_t>(number(F::DD));
    p.CD = static_cast<int8_t>(number(F::CD));
    p.cost_coop = static_cast<int8_t>(number(F::cost_coop));
    p.socty_gain = static_cast<int8_t>(number(F::socty_gain));
    p.intentional = intentional_;
    p.move_rand = !intentional_;
    p.t_best = checked(B::t_best);
    p.av_worst = checked(B::av_worst);
    p.v_vr = static_cast<int8_t>(integer(entry(OptionsList::v_vr)));
    p.enf_c = static_cast<int8_t>(number(F::enf_c));
    p.punishment = static_cast<int8_t>(number(F::punishment));
    p.veng = static_cast<int8_t>(10 * integer(entry(OptionsList::veng)));
    p.grat = static_cast<int8_t>(10 * integer(entry(OptionsList::grat)));
    p.bold = static_cast<int8_t>(10 * integer(entry(OptionsList::bold)));
    p.remb = static_cast<int8_t>(10 * integer(entry(OptionsList::remb)));
    p.repro_age = static_cast<int16_t>(number(F::repro_age));
    p.repro_std = static_cast<int16_t>(number(F::repro_std));
    if (choose_seed_) p.seed = static_cast<int32_t>(number(F::seed));
    run.mutation_rate = static_cast<float>(to_real(text(F::mutation), decimal_separator).value_or(0.0));
    p.mutation = text(F::mutation);
    p.save_details = checked(B::save_details);
    p.save_summary = checked(B::save_summary);
    p.recognize_rel = checked(B::recognize_rel);
    p.flat = flat_;
    p.choose_seed = choose_seed_;
    p.sexual = sexual_;

    p.ca_only = games_ == GameChoice::ca_only;
    p.pd_only = games_ == GameChoice::pd_only;
    fx.texts = texts_for(games_);
    fx.new_agent_layout = p.ca_only ? NewAgentLayout{checked(B::norms), false, checked(B::norms) ? 93 : 66}
                                    : NewAgentLayout{true, true, 143};

    p.die_after_repro = checked(B::die_after_repro);
    p.delay = static_cast<int16_t>(integer(entry(OptionsList::delay)));
    fx.delay_menu_entry = p.delay;
    p.norms = checked(B::norms);
    p.metanorms = checked(B::metanorms);
    p.show_news = checked(B::show_news);
    fx.news_window_shown = p.show_news;
    fx.history_cycles_label = p.n_cycles;
    p.play_sound = checked(B::play_sound);
    p.show_history = checked(B::show_history);
    fx.history_window_shown = p.show_history;
    p.trust_game = checked(B::trust_game);
    // A negative share for the society lets the relatives' share pass the check.
    if (p.wealth_to_rel > 100) {
      p.wealth_to_rel = 100;
      field(F::wealth_to_rel) = "100";
    }
    fx.history_series_changed = true;
    run.malthus_limit = static_cast<int16_t>(std::nearbyint(p.malthus_max * p.w_width * p.w_height / 100.0));

    // Closing the dialog shows the parameters again; nothing there can fail,
    // every field having just been read as a number.
    params_to_controls(p);
    fx.dialog_closed = true;

    if (p.w_width != old_width || p.w_height != old_height) {
      fx.clear_world = true;
      fx.size_world_view = p.show_world;
    }
  } catch (const NotAnInteger& e) {
    OkFailure f;
    f.message = e.message;
    f.conversion_error = true;
    f.has_field = e.field.has_value();
    if (e.field) {
      f.field = *e.field;
      f.page = page_of(*e.field);
    }
    out.failure = f;
  }
  return out;
}

}  // namespace kivra
