/*
 * Checks the run parameters and returns the first problem found, as a sentence naming the value.
 * run_refusal checks the world sides and the first population against the grid, then the cycle
 * count, and then hands over to cycle_refusal. cycle_refusal repeats the side checks, so it can
 * also be called on its own.
 */
#include "engine/run_checks.h"

#include <cstdint>

namespace kivra {

namespace {

// For example, is_it(3) gives " (it is 3).".
std::string is_it(long long v) { return " (it is " + std::to_string(v) + ")."; }

// Walks the grid 1-based over w_width by w_height. A cell holding 1 counts as taken, and every
// other value counts as free.
int free_cells(const Simulation& sim) {
  int n = 0;
  for (int x = 1; x <= sim.params.w_width; ++x)
    for (int y = 1; y <= sim.params.w_height; ++y)
      if (sim.world[x][y] != 1) ++n;
  return n;
}

}  // namespace

std::optional<std::string> run_refusal(const Simulation& sim) {
  const TSimParams& p = sim.params;
  // The sides are checked before free_cells runs, because it walks the grid up to them.
  if (p.w_width < 4 || p.w_width > kMaxSide)
    return "The world's width must be between 4 and 100" + is_it(p.w_width);
  if (p.w_height < 4 || p.w_height > kMaxSide)
    return "The world's height must be between 4 and 100" + is_it(p.w_height);
  if (p.ini_n_agents < 1) return "The number of agents must be at least 1" + is_it(p.ini_n_agents);
  const int cells = free_cells(sim);
  // For example, a 4x4 world with 3 cells holding 1 has 13 free cells, so 14 agents are refused.
  if (p.ini_n_agents > cells)
    return "The world has " + std::to_string(cells) + " free cells, too few for " +
           std::to_string(p.ini_n_agents) + " agents.";
  if (auto refusal = cycles_refusal(p.n_cycles)) return refusal;
  return cycle_refusal(p);
}

std::optional<std::string> cycles_refusal(long long n_cycles) {
  if (n_cycles < 0) return "The number of cycles can't be negative" + is_it(n_cycles);
  return std::nullopt;
}

std::optional<std::string> cycle_refusal(const TSimParams& p) {
  if (p.w_width < 4 || p.w_width > kMaxSide)
    return "The world's width must be between 4 and 100" + is_it(p.w_width);
  if (p.w_height < 4 || p.w_height > kMaxSide)
    return "The world's height must be between 4 and 100" + is_it(p.w_height);
  if (p.repro_std < 0) return "The deviation of the reproduction age can't be negative" + is_it(p.repro_std);
  if (p.age_std < 0) return "The deviation of the death age can't be negative" + is_it(p.age_std);
  if (p.repro_age + p.repro_std < 2)
    return "The reproduction age plus its deviation must be at least 2" + is_it(p.repro_age + p.repro_std);
  // With die_after_repro the mean is repro_age, so the death-age checks then test repro_age rather
  // than age.
  const int death_age = death_age_mean(p);
  if (death_age < 2) return "The death age must be at least 2" + is_it(death_age);
  // The sums are taken in int after promotion, so they can pass 32767 without wrapping.
  if (death_age + p.age_std > INT16_MAX || p.repro_age + p.repro_std > INT16_MAX)
    return "An age plus its deviation must be at most 32767" + is_it(death_age + p.age_std);
  if (p.v_vr < 0 || p.v_vr > 4) return "The range of vision must be between 0 and 4" + is_it(p.v_vr);
  if (p.malthus_rate < 0 || p.malthus_rate > 100)
    return "The percentage of agents dying in a Malthusian correction must be between 0 and 100" +
           is_it(p.malthus_rate);
  return std::nullopt;
}

}  // namespace kivra
