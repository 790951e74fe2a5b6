#pragma once
// The run's own values, kept apart from the settings (TSimParams), which hold
// only what the settings file and the options dialog hold: a run reads the
// settings and never writes into them, so that what it changes is never saved
// as the user's choice. The options' apply step derives the two limits from
// the settings, also during a run, where they take effect at once.

#include <cstdint>

namespace kivra {

struct RunState {
  int16_t n_agents = 0;         // live agents; the first population's size when a run starts
  int16_t malthus_limit = 242;  // rint(malthus_max * w_width * w_height / 100)
  float mutation_rate = 0.02f;  // the value of the mutation text
  int32_t seed = 0;             // what the run started from: the chosen seed, or a clock seed
};

}  // namespace kivra
