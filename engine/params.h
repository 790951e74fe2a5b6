#pragma once
// The run parameters: what the settings file and the options dialog hold.
// Field widths are those of the settings file: a value read from the file is
// stored into its field with the field's width, so an out-of-range number
// wraps exactly as it did when the file was written. What a run derives and
// counts lives in its RunState.

#include <cstdint>
#include <string>

namespace kivra {

struct TSimParams {
  // World and run.
  int8_t w_width = 22;
  int8_t w_height = 22;
  int16_t ini_n_agents = 100;
  int16_t delay = 300;  // pacing of the world view, milliseconds
  int32_t n_cycles = 1200;
  bool flat = false;  // false: the edges wrap (torus)

  // Windows and output.
  bool show_world = true;
  bool once_a_cycle = false;
  bool show_history = true;
  bool show_news = true;
  bool play_sound = true;
  bool save_details = false;
  bool save_summary = false;
  bool save_onecycle = false;
  int32_t cycletosave = 2;

  // Games and population dynamics.
  bool pd_only = false;
  bool ca_only = false;
  bool recognize_rel = false;
  bool die_after_repro = false;
  bool sexual = true;
  int8_t malthus_max = 50;   // percent of the cells that may be occupied
  int8_t malthus_rate = 20;  // percent of the agents removed by a correction
  int16_t wealth_to_rel = 0;
  int16_t wealth_to_socty = 0;
  int16_t repro_age = 25;
  int16_t repro_std = 5;
  int16_t age = 60;  // mean death age (see death_age_mean)
  int16_t age_std = 10;
  std::string mutation = "0.02";  // as typed; mutation_rate is its value

  // Prisoner's Dilemma.
  bool trust_game = true;
  bool move_rand = false;
  bool intentional = true;  // always the negation of move_rand (see moves_intentionally)
  bool t_best = true;
  bool av_worst = true;
  int8_t DC = 5;
  int8_t CC = 3;
  int8_t DD = 0;
  int8_t CD = -3;
  int8_t ref_pay = -7;  // a remembered payoff counted like DD; no game pays it
  // First population: per-locus probability in percent that a locus is 1.
  int8_t bold = 50;
  int8_t veng = 50;
  int8_t grat = 50;
  int8_t remb = 50;

  // Collective Action.
  bool norms = true;
  bool metanorms = true;
  int8_t cost_coop = 4;
  int8_t socty_gain = 6;
  int8_t v_vr = 2;  // range of vision of an onlooker
  int8_t punishment = 4;
  int8_t enf_c = 3;

  // Values without a key in the settings file.
  bool choose_seed = false;
  int32_t seed = 0;  // the seed chosen in the dialog
  bool save_images = false;
  int8_t image_every = 4;  // pictures per run, the first at the start
  std::string image_name = "world";
  bool show_bold_veng = true;
};

// The mean death age in force: agents that die right after reproducing live
// to their reproduction age.
inline int death_age_mean(const TSimParams& p) { return p.die_after_repro ? p.repro_age : p.age; }

// Whether agents move by the intentional rule: with only the Collective
// Action game they never meet, expect nothing of a neighbour, and move at
// random.
inline bool moves_intentionally(const TSimParams& p) { return p.intentional && !p.ca_only; }

}  // namespace kivra
