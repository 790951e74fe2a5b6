#include "engine/detailed_table.h"

#include <array>
#include <cstring>
#include <stdio_ext.h>

#include "engine/number_format.h"
#include "engine/table_file.h"

namespace kivra {

namespace {

constexpr const char* kLineEnd = "\r\n";

constexpr const char* kHeader[51] = {
    "cycle",    "n_agents", "n_games",  "av_wealt", "st_wealt", "c_in_CA",  "CC",       "DD",
    "b_str",    "v_str",    "g_str",    "r_str",    "b_rel",    "v_rel",    "g_rel",    "r_rel",
    "std_b_st", "std_v_st", "std_g_st", "std_r_st", "std_b_rl", "std_v_rl", "std_g_rl", "std_r_rl",
    "n_g1_ags", "n_g2_ags", "n_g3_ags", "g1_b_str", "g1_v_str", "g1_g_str", "g1_r_str", "g1_b_rel",
    "g1_v_rel", "g1_g_rel", "g1_r_rel", "g2_b_str", "g2_v_str", "g2_g_str", "g2_r_str", "g2_b_rel",
    "g2_v_rel", "g2_g_rel", "g2_r_rel", "g3_b_str", "g3_v_str", "g3_g_str", "g3_r_str", "g3_b_rel",
    "g3_v_rel", "g3_g_rel", "g3_r_rel",
};

// Which of the eight trait columns (b, v, g, r towards strangers, then towards
// relatives) the run's games leave empty: vengefulness plays no part with only
// the Collective Action game and no norms, gratefulness and remembrance none
// without the Prisoner's Dilemma, and the relatives' traits none when
// relatives are not recognised.
struct TraitBlanks {
  bool column[8];
};

TraitBlanks trait_blanks(const TSimParams& p) {
  const bool no_veng = p.ca_only && !p.norms;
  const bool no_pd = p.ca_only;
  const bool no_rel = !p.recognize_rel;
  return {{false, no_veng, no_pd, no_pd, no_rel, no_rel || no_veng, no_rel || no_pd, no_rel || no_pd}};
}

using TraitValues = std::array<float, 8>;

// Trait columns from..to-1 of the eight, each with its value or empty.
void trait_fields(TableLine& line, const TraitValues& v, const TraitBlanks& blank, int from, int to, char sep) {
  for (int k = from; k < to; ++k) line.field(blank.column[k] ? "" : format_fixed3(v[k], sep));
}

TraitValues group_means(const float (&g)[8]) { return {g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]}; }

void write_row(Simulation& sim, const TCycleStats& s) {
  const TSimParams& p = sim.params;
  const char sep = sim.output.decimal_separator;
  const TraitBlanks blank = trait_blanks(p);
  const TraitValues means = {s.b_str, s.v_str, s.g_str, s.r_str, s.b_rel, s.v_rel, s.g_rel, s.r_rel};
  const TraitValues deviations = {s.std_b_st, s.std_v_st, s.std_g_st, s.std_r_st,
                             s.std_b_rl, s.std_v_rl, s.std_g_rl, s.std_r_rl};
  TableLine line(sim.detailed_file, sim.detailed_path, '\t');

  line.field(format_int(s.cycle));
  line.field(format_int(s.n_agents));
  line.field(format_int(s.n_games));
  line.field(format_fixed3(s.av_wealt, sep));
  line.field(format_fixed3(s.st_wealt, sep));
  line.end_group();
  line.field(p.pd_only ? "" : format_fixed3(s.c_in_CA, sep));
  line.end_group();
  line.field(p.ca_only ? "" : format_fixed3(s.CC, sep));
  line.field(p.ca_only ? "" : format_fixed3(s.DD, sep));
  line.end_group();
  trait_fields(line, means, blank, 0, 4, sep);
  line.end_group();
  trait_fields(line, means, blank, 4, 8, sep);
  line.end_group();
  trait_fields(line, deviations, blank, 0, 4, sep);
  line.end_group();
  trait_fields(line, deviations, blank, 4, 8, sep);
  line.end_group();
  line.field(format_fixed3(s.n_g1_ags, sep));
  line.field(format_fixed3(s.n_g2_ags, sep));
  line.field(format_fixed3(s.n_g3_ags, sep));
  line.end_group();
  trait_fields(line, group_means(s.g1), blank, 0, 8, sep);
  line.end_group();
  trait_fields(line, group_means(s.g2), blank, 0, 8, sep);
  line.end_group();
  trait_fields(line, group_means(s.g3), blank, 0, 8, sep);
  line.end_line(kLineEnd);
}

void zero_buffer(Simulation& sim) {
  std::memset(sim.detail_rows, 0, sizeof sim.detail_rows);
  sim.detail_row_count = 0;
}

}  // namespace

void open_detailed_table(Simulation& sim) {
  // A file left open by an earlier run that did not end through the driver.
  abandon_detailed_table(sim);
  sim.details_this_run = sim.params.save_details;
  if (!sim.details_this_run) return;

  sim.detailed_path = table_path(sim.output, kDetailedTableName);
  sim.detailed_file = create_table(sim.detailed_path);
  TableLine header(sim.detailed_file, sim.detailed_path, '\t');
  for (const char* name : kHeader) header.field(name);
  header.end_line(kLineEnd);
}

void add_detailed_row(Simulation& sim, const TCycleStats& stats) {
  if (!sim.details_this_run) return;
  sim.detail_row_count += 1;
  sim.detail_rows[sim.detail_row_count] = stats;
  if (sim.detail_row_count == kDetailBatch) {
    write_detailed_rows(sim);
    sim.detail_row_count = 0;
  }
}

void write_detailed_rows(Simulation& sim) {
  if (!sim.detailed_file) return;
  for (int k = 1; k <= sim.detail_row_count; ++k) write_row(sim, sim.detail_rows[k]);
}

void close_detailed_table(Simulation& sim) {
  if (sim.details_this_run && sim.detailed_file) {
    write_detailed_rows(sim);
    std::FILE* f = sim.detailed_file;
    sim.detailed_file = nullptr;
    close_table(f, sim.detailed_path);
  }
  sim.details_this_run = false;
  zero_buffer(sim);
}

void abandon_detailed_table(Simulation& sim) {
  if (sim.detailed_file) {
    // Whatever a failed write left in the stream's buffer is dropped, so that
    // the file ends where the fault found it.
    __fpurge(sim.detailed_file);
    std::fclose(sim.detailed_file);
  }
  sim.detailed_file = nullptr;
  sim.details_this_run = false;
  zero_buffer(sim);
}

}  // namespace kivra
