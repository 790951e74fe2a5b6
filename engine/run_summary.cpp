#include "engine/run_summary.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "engine/number_format.h"
#include "engine/table_error.h"
#include "engine/table_file.h"

namespace kivra {

namespace {

constexpr const char* kLineEnd = "\n";

constexpr const char* kHeader[51] = {
    "r_seed",   "n_agents", "w_width",  "w_height", "n_cycles", "flat",     "pd_game",  "ca_game",
    "bold",     "veng",     "grat",     "remb",     "die_af_r", "age",      "age_std",  "repro",
    "repr_std", "rec_rel",  "sexual",   "mutation", "malthus1", "malthus2", "trust",    "move_rd",
    "best_ngb", "DC",       "CC",       "DD",       "CD",       "cost_c",   "soc_gain", "norms",
    "metanorm", "vsion_ca", "cost_pun", "cost_bp",  "inh_rel",  "inh_soc",  "av_wealt", "std_weal",
    "av_bld_s", "av_vg_s",  "av_gt_s",  "av_rb_s",  "av_bld_r", "av_vg_r",  "av_gt_r",  "av_rb_r",
    "CC_in_PD", "DD_in_PD", "C_in_CA",
};

// The file opened for appending, and whether this call created it. Creating
// with O_EXCL decides "new file" and creates it in one step, so an existing
// file (even an empty one) never gets a second header.
struct SummaryFile {
  std::FILE* f;
  bool created;
};

[[noreturn]] void fail(const std::string& path) {
  const int e = errno != 0 ? errno : EIO;
  throw TableError(path, std::strerror(e));
}

SummaryFile open_summary(const std::string& path) {
  bool created = true;
  errno = 0;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    errno = 0;
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) fail(path);
  std::FILE* f = ::fdopen(fd, "ab");
  if (!f) {
    const int e = errno;
    ::close(fd);
    errno = e;
    fail(path);
  }
  return {f, created};
}

// A percentage of loci set to 1 as the expected trait count, 0..10.
std::string expected_count(int percent) { return format_int(static_cast<int64_t>(std::rint(percent / 10.0))); }

// The mean over the last 20 cycles, whatever number of cycles was added.
float last_twenty_mean(float sum) { return float(double(sum) / 20.0); }

void write_line(Simulation& sim, TableFile& table) {
  const TSimParams& p = sim.params;
  const TCycleStats& s = sim.cycle_stats;
  const char sep = sim.output.decimal_separator;
  auto fixed = [sep](float v) { return format_fixed3(v, sep); };
  const bool no_veng = p.ca_only && !p.norms;
  const bool no_enforcement = p.pd_only || !p.norms;
  const bool no_rel = !p.recognize_rel;
  TableLine line(table.file(), table.path(), '\t');

  line.field(format_int(sim.run.seed));
  line.field(format_int(p.ini_n_agents));
  line.field(format_int(p.w_width));
  line.field(format_int(p.w_height));
  line.field(format_int(sim.cycle));  // the last cycle run, less than n_cycles when the population died out
  line.end_group();
  line.field(format_flag(p.flat));
  line.field(format_flag(!p.ca_only));
  line.field(format_flag(!p.pd_only));
  line.end_group();
  line.field(expected_count(p.bold));
  line.field(no_veng ? "" : expected_count(p.veng));
  line.field(p.ca_only ? "" : expected_count(p.grat));
  line.field(p.ca_only ? "" : expected_count(p.remb));
  line.end_group();
  line.field(format_flag(p.die_after_repro));
  line.field(p.die_after_repro ? "" : format_int(p.age));
  line.field(p.die_after_repro ? "" : format_int(p.age_std));
  line.field(format_int(p.repro_age));
  line.field(format_int(p.repro_std));
  line.end_group();
  line.field(format_flag(p.recognize_rel));
  line.field(format_flag(p.sexual));
  line.field(fixed(sim.run.mutation_rate));
  line.field(format_int(p.malthus_max));
  line.field(format_int(p.malthus_rate));
  line.end_group();
  line.field(p.ca_only ? "" : format_flag(p.trust_game));
  line.field(p.ca_only ? "" : format_flag(p.move_rand));
  line.field(p.ca_only || p.move_rand ? "" : format_flag(p.t_best));
  line.field(p.ca_only ? "" : format_int(p.DC));
  line.field(p.ca_only ? "" : format_int(p.CC));
  line.field(p.ca_only ? "" : format_int(p.DD));
  line.field(p.ca_only ? "" : format_int(p.CD));
  line.end_group();
  line.field(p.pd_only ? "" : format_int(p.cost_coop));
  line.field(p.pd_only ? "" : format_int(p.socty_gain));
  line.field(p.pd_only ? "" : format_flag(p.norms));
  line.field(p.pd_only ? "" : format_flag(p.metanorms));
  line.field(no_enforcement ? "" : format_int(p.v_vr));
  line.field(no_enforcement ? "" : format_int(p.enf_c));
  line.field(no_enforcement ? "" : format_int(p.punishment));
  line.end_group();
  line.field(no_rel ? "" : format_int(p.wealth_to_rel));
  line.field(no_rel ? "" : format_int(p.wealth_to_socty));
  line.end_group();
  line.field(fixed(s.av_wealt));
  line.field(fixed(s.st_wealt));
  line.field(fixed(s.b_str));
  line.field(no_veng ? "" : fixed(s.v_str));
  line.field(p.ca_only ? "" : fixed(s.g_str));
  line.field(p.ca_only ? "" : fixed(s.r_str));
  line.end_group();
  line.field(no_rel ? "" : fixed(s.b_rel));
  line.field(no_rel || no_veng ? "" : fixed(s.v_rel));
  line.field(no_rel || p.ca_only ? "" : fixed(s.g_rel));
  line.field(no_rel || p.ca_only ? "" : fixed(s.r_rel));
  line.end_group();
  line.field(p.ca_only ? "" : fixed(last_twenty_mean(sim.sum_cc)));
  line.field(p.ca_only ? "" : fixed(last_twenty_mean(sim.sum_dd)));
  line.field(p.pd_only ? "" : fixed(last_twenty_mean(sim.sum_c_ca)));
  line.end_line(kLineEnd);
}

}  // namespace

void append_run_summary(Simulation& sim) {
  if (!sim.params.save_summary || sim.stop_requested) return;
  const std::string path = table_path(sim.output, kRunSummaryName);
  const SummaryFile opened = open_summary(path);
  TableFile table(opened.f, path);
  if (opened.created) {
    TableLine header(table.file(), table.path(), '\t');
    for (const char* name : kHeader) header.field(name);
    header.end_line(kLineEnd);
  }
  write_line(sim, table);
  table.close();
}

}  // namespace kivra
