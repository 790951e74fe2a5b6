#include "stats/run_summary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "stats/number_format.h"
#include "stats/table_error.h"
#include "stats/table_file.h"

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

[[noreturn]] void fail(const std::string& path) {
  const int e = errno != 0 ? errno : EIO;
  throw TableError(path, std::strerror(e));
}

// The lines are made in memory and leave in one write.
class LineBuffer {
 public:
  LineBuffer() : f_(::open_memstream(&data_, &size_)) {
    if (!f_) throw std::bad_alloc();
  }
  ~LineBuffer() {
    if (f_) std::fclose(f_);
    std::free(data_);
  }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  std::FILE* file() const { return f_; }
  std::string text() {
    std::fflush(f_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* f_;
};

void write_header(std::FILE* f, const std::string& path) {
  TableLine header(f, path, '\t');
  for (const char* name : kHeader) header.field(name);
  header.end_line(kLineEnd);
}

// Closes the descriptor when it goes out of scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes the header into a new file, or fails naming the file and the reason.
void write_header_into(int fd, const std::string& path) {
  const std::string header = run_summary_header();
  errno = 0;
  if (::write(fd, header.data(), header.size()) != static_cast<ssize_t>(header.size())) {
    if (errno == 0) errno = ENOSPC;
    fail(path);
  }
}

// A new file holding the header appears under its name in one step (made
// beside it and linked there), so that no other process can append to it
// before the header is in. An existing file, even an empty one, is left as it
// is. File systems without links (FAT) get the file made in place instead.
void create_with_header(const std::string& path) {
  std::string fresh;
  {
    Descriptor d{create_unpredictable_file(path, fresh)};
    if (d.fd < 0) fail(path);
    try {
      write_header_into(d.fd, path);
    } catch (const TableError&) {
      ::unlink(fresh.c_str());
      throw;
    }
  }
  const int linked = ::link(fresh.c_str(), path.c_str());
  const int e = errno;
  ::unlink(fresh.c_str());
  if (linked == 0 || e == EEXIST) return;  // made here, or by another process first
  if (e != EPERM && e != EOPNOTSUPP && e != ENOSYS) {
    errno = e;
    fail(path);
  }
  errno = 0;
  Descriptor d{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
  if (d.fd < 0 && errno == EEXIST) return;
  if (d.fd < 0) fail(path);
  write_header_into(d.fd, path);
}

// Appends the run's line to the file at `path` as run_summary.h describes.
void append_whole_line(const std::string& path, const std::string& line) {
  errno = 0;
  Descriptor d{::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)};
  if (d.fd < 0 && errno == ENOENT) {
    create_with_header(path);
    d.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (d.fd < 0) fail(path);
  while (::flock(d.fd, LOCK_EX) != 0)
    if (errno != EINTR) fail(path);
  struct stat st {};
  if (::fstat(d.fd, &st) != 0) fail(path);
  std::string text;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    char last = '\n';
    const int rd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (rd >= 0 && ::pread(rd, &last, 1, st.st_size - 1) != 1) last = '\n';
    if (rd >= 0) ::close(rd);
    if (last != '\n') text.push_back('\n');
  }
  text += line;
  // One write puts the whole line in; should the disk fill part-way, the
  // rest is tried for the system's reason, and what went out is taken back,
  // so that no half line stays (the lock keeps other writers away meanwhile).
  for (std::size_t done = 0; done < text.size();) {
    errno = 0;
    const ssize_t n = ::write(d.fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int e = n < 0 ? errno : ENOSPC;
    if (done > 0 && S_ISREG(st.st_mode)) (void)!::ftruncate(d.fd, st.st_size);
    errno = e;
    fail(path);
  }
}

// A percentage of loci set to 1 as the expected trait count, 0..10.
std::string expected_count(int percent) { return format_int(static_cast<int64_t>(std::rint(percent / 10.0))); }

// The mean over the last 20 cycles, whatever number of cycles was added.
float last_twenty_mean(float sum) { return float(double(sum) / 20.0); }

void write_line(Simulation& sim, std::FILE* f, const std::string& path) {
  const TSimParams& p = sim.params;
  const TCycleStats& s = sim.cycle_stats;
  const char sep = sim.output.decimal_separator;
  auto fixed = [sep](float v) { return format_fixed3(v, sep); };
  const bool no_veng = p.ca_only && !p.norms;
  const bool no_enforcement = p.pd_only || !p.norms;
  const bool no_rel = !p.recognize_rel;
  TableLine line(f, path, '\t');

  line.field(format_int(p.seed));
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
  line.field(fixed(p.mutation_rate));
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

std::string run_summary_header() {
  LineBuffer buffer;
  write_header(buffer.file(), kRunSummaryName);
  return buffer.text();
}

void append_run_summary(Simulation& sim) {
  if (!sim.params.save_summary || sim.stop_requested) return;
  const std::string path = table_path(sim.output, kRunSummaryName);
  LineBuffer buffer;
  write_line(sim, buffer.file(), path);
  append_whole_line(path, buffer.text());
}

}  // namespace kivra
