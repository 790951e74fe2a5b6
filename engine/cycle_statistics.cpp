#include "engine/cycle_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/agent_table.h"
#include "engine/collective_action.h"
#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"

namespace kivra {

namespace {

// The traits in the order of the statistics' fields and of the group means:
// b_str, v_str, g_str, r_str, b_rel, v_rel, g_rel, r_rel.
constexpr GeneRow kStatRows[8] = {bold_str, veng_str, grat_str, remb_str,
                                  bold_rel, veng_rel, grat_rel, remb_rel};

float fitness_of(const TAgent& a) { return static_cast<float>(double(a.wealth) / a.age); }

// Population standard deviation from a count, a sum and a sum of squares.
// Rounding can make the numerator slightly negative when all values are
// equal; the deviation is then 0.
double population_sd(double n, double sum, double sum_sq) {
  return std::sqrt(std::max(0.0, (n * sum_sq - sum * sum) / (n * n)));
}

struct TraitSums {
  int64_t sum[8] = {};
  int64_t sum_sq[8] = {};
};

void set_trait_means(TCycleStats& st, const int64_t (&sum)[8], int n) {
  float* means[8] = {&st.b_str, &st.v_str, &st.g_str, &st.r_str, &st.b_rel, &st.v_rel, &st.g_rel, &st.r_rel};
  for (int t = 0; t < 8; ++t) *means[t] = static_cast<float>(double(sum[t]) / n);
}

void set_trait_deviations(TCycleStats& st, const TraitSums& ts, int n) {
  float* sds[8] = {&st.std_b_st, &st.std_v_st, &st.std_g_st, &st.std_r_st,
                   &st.std_b_rl, &st.std_v_rl, &st.std_g_rl, &st.std_r_rl};
  for (int t = 0; t < 8; ++t) {
    // n * sum_sq and sum * sum stay below 2^53: exact as integers.
    const int64_t num = int64_t(n) * ts.sum_sq[t] - ts.sum[t] * ts.sum[t];
    *sds[t] = static_cast<float>(std::sqrt(std::max(0.0, double(num) / (double(n) * n))));
  }
}

void set_shares(Simulation& sim) {
  TCycleStats& st = sim.cycle_stats;
  const TSimParams& p = sim.params;
  if (!p.ca_only && sim.pd_games > 0) {
    st.CC = static_cast<float>(double(sim.pd_cc) / sim.pd_games);
    st.DD = static_cast<float>(double(sim.pd_dd) / sim.pd_games);
  }
  if (!p.pd_only && sim.ca_games > 0) st.c_in_CA = static_cast<float>(double(sim.ca_coop) / sim.ca_games);
}

// Runs of up to 500 cycles take a sample every cycle, longer ones about 500
// spread evenly; the ratio is rounded to float exactly as the schedule expects.
// Returns whether it took one.
bool take_history_sample(Simulation& sim) {
  const TCycleStats& st = sim.cycle_stats;
  const TSimParams& p = sim.params;
  const float step = static_cast<float>(p.n_cycles / 500.0);
  const float ratio = static_cast<float>(sim.cycle / ((sim.history_len + 1) * double(step)));
  if (!(ratio >= 1.0f)) return false;
  // A run length changed during the run could ask for more samples than
  // there is room for.
  if (sim.history_len >= kHistoryRoom) return false;
  sim.history_len = static_cast<int16_t>(sim.history_len + 1);
  THistorySample& h = sim.history[sim.history_len];
  h = THistorySample{};
  h.b_str = st.b_str;
  h.b_rel = st.b_rel;
  h.v_str = st.v_str;
  h.v_rel = st.v_rel;
  h.c_in_CA = st.c_in_CA;
  h.cycle = st.cycle;
  h.n_agents = st.n_agents;
  h.av_wealt = st.av_wealt;
  if (!p.ca_only) {
    h.r_str = st.r_str;
    h.r_rel = st.r_rel;
    h.DD = st.DD;
    h.CC = st.CC;
    h.g_str = st.g_str;
    h.g_rel = st.g_rel;
  }
  return true;
}

void form_fitness_groups(Simulation& sim) {
  TCycleStats& st = sim.cycle_stats;
  int size[3] = {};
  int64_t sum[3][8] = {};
  for_each_live_agent(sim, [&](int s) {
    const int32_t score = fitness_score(sim, s);
    // Counted rather than chosen: which group an agent falls in is past guessing.
    const int g = (score > -50) + (score >= 50);
    ++size[g];
    for (int t = 0; t < 8; ++t) sum[g][t] += trait_count(sim.agents[s], kStatRows[t]);
  });
  float* means[3] = {st.g1, st.g2, st.g3};
  float* sizes[3] = {&st.n_g1_ags, &st.n_g2_ags, &st.n_g3_ags};
  for (int g = 0; g < 3; ++g) {
    *sizes[g] = static_cast<float>(size[g]);
    for (int t = 0; t < 8; ++t) means[g][t] = size[g] > 0 ? static_cast<float>(double(sum[g][t]) / size[g]) : 0.0f;
  }
}

// Pictures spread evenly over the run, the first taken when it started;
// fewer than two pictures per run leave none for the schedule.
void take_scheduled_picture(Simulation& sim) {
  const TSimParams& p = sim.params;
  if (p.image_every <= 1) return;
  const float interval = static_cast<float>(p.n_cycles / double(p.image_every - 1));
  const float ratio = static_cast<float>(sim.cycle / (sim.picture_count * double(interval) - 0.4));
  if (ratio >= 1.0f) {
    sim.picture_count = static_cast<int16_t>(sim.picture_count + 1);
    sim.frontend->world_picture_due(sim);
  }
}

}  // namespace

void end_of_cycle(Simulation& sim) {
  const TSimParams& p = sim.params;
  share_society_wealth(sim);

  TCycleStats& st = sim.cycle_stats;
  st = TCycleStats{};
  const int n = sim.run.n_agents;
  st.cycle = sim.cycle;
  st.n_agents = n;

  // One pass for the sums of fitness, games and traits and for the sums of
  // their squares: neither needs the other, and each float sum still
  // accumulates in slot order.
  float sum_f = 0.0f, sum_f2 = 0.0f;
  TraitSums traits;
  for_each_live_agent(sim, [&](int s) {
    const TAgent& a = sim.agents[s];
    const float f = fitness_of(a);
    sum_f = static_cast<float>(double(sum_f) + f);
    sum_f2 = static_cast<float>(double(sum_f2) + double(f) * f);
    st.n_games += a.n_pd_games;
    for (int t = 0; t < 8; ++t) {
      const int v = trait_count(a, kStatRows[t]);
      traits.sum[t] += v;
      traits.sum_sq[t] += v * v;
    }
  });
  if (n > 0) {
    st.av_wealt = static_cast<float>(double(sum_f) / n);
    set_trait_means(st, traits.sum, n);
    st.st_wealt = static_cast<float>(population_sd(n, sum_f, sum_f2));
    set_trait_deviations(st, traits, n);
  }
  set_shares(sim);
  const bool sampled = take_history_sample(sim);

  // Second pass: the fitness groups, by the scores against the new mean and spread.
  form_fitness_groups(sim);

  sim.frontend->cycle_statistics(sim, sampled);
  if (p.save_onecycle && sim.cycle == p.cycletosave) write_one_cycle_table(sim);
  if (sim.details_this_run) add_detailed_row(sim, st);
  if (p.save_summary && sim.cycle >= p.n_cycles - 19) {
    sim.sum_cc = static_cast<float>(double(sim.sum_cc) + st.CC);
    sim.sum_dd = static_cast<float>(double(sim.sum_dd) + st.DD);
    sim.sum_c_ca = static_cast<float>(double(sim.sum_c_ca) + st.c_in_CA);
  }
  if (p.save_images) take_scheduled_picture(sim);

  sim.last_pd_games = sim.pd_games;
  sim.last_ca_games = sim.ca_games;
  sim.pd_games = sim.pd_cc = sim.pd_dd = sim.ca_games = sim.ca_coop = 0;
}

int32_t fitness_score(const Simulation& sim, int slot) {
  const TCycleStats& st = sim.cycle_stats;
  if (st.st_wealt == 0.0f) return 0;
  const TAgent& a = sim.agents[slot];
  return static_cast<int32_t>(std::rint((double(a.wealth) / a.age - st.av_wealt) / st.st_wealt * 100.0));
}

}  // namespace kivra
