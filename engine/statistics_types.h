#pragma once
// The statistics of one cycle and one point of the history chart.

#include <cstdint>

namespace kivra {

// Field order is the column order of the detailed table.
struct TCycleStats {
  int32_t cycle;
  int32_t n_agents;
  int32_t n_games;
  float av_wealt;  // mean of wealth / age
  float st_wealt;  // population standard deviation of wealth / age
  float c_in_CA;
  float CC;
  float DD;
  float b_str, v_str, g_str, r_str;
  float b_rel, v_rel, g_rel, r_rel;
  float std_b_st, std_v_st, std_g_st, std_r_st;
  float std_b_rl, std_v_rl, std_g_rl, std_r_rl;
  float n_g1_ags, n_g2_ags, n_g3_ags;
  // Mean traits of the three fitness groups, each in the order
  // b_str, v_str, g_str, r_str, b_rel, v_rel, g_rel, r_rel.
  float g1[8];
  float g2[8];
  float g3[8];
};

// Eleven values copied from the cycle's statistics, which the history chart
// draws, and the cycle, the population and the mean wealth per cycle of life
// at that moment, which it does not draw but a saved history gives.
struct THistorySample {
  float b_str, b_rel, v_str, v_rel, r_str, r_rel, c_in_CA, DD, CC, g_str, g_rel;
  int32_t cycle;
  int32_t n_agents;
  float av_wealt;
};

}  // namespace kivra
