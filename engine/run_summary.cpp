#include "engine/run_summary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/number_format.h"
#include "engine/table_error.h"
#include "engine/table_file.h"

namespace kivra {

namespace {

constexpr const char* kLineEnd = "\n";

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
  // A FIFO without a reader fails at once instead of holding the run.
  constexpr int kAppend = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  Descriptor d{::open(path.c_str(), kAppend)};
  if (d.fd < 0 && errno == ENOENT) {
    create_with_header(path);
    d.fd = ::open(path.c_str(), kAppend);
  }
  if (d.fd < 0 || ::fcntl(d.fd, F_SETFL, O_WRONLY | O_APPEND) != 0) fail(path);
  while (::flock(d.fd, LOCK_EX) != 0)
    if (errno != EINTR) fail(path);
  struct stat st {};
  if (::fstat(d.fd, &st) != 0) fail(path);
  std::string text;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    char last = '\n';
    const int rd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

// Writes the whole file into a folder that is the run's alone: no other
// process appends to it, so it is created (never over a file already there,
// nor through a symbolic link) and written at once. A write that fails
// leaves no file behind.
void write_own_summary(const std::string& path, const std::string& text) {
  errno = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) fail(path);
  int error = 0;
  for (std::size_t done = 0; done < text.size() && !error;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n == 0)
      error = ENOSPC;
    else if (errno != EINTR)
      error = errno;
  }
  // A file system that writes on close (NFS) says there whether the text got in.
  if (::close(fd) != 0 && !error && errno != EINTR) error = errno;
  if (error) {
    ::unlink(path.c_str());
    errno = error;
    fail(path);
  }
}

// A percentage of loci set to 1 as the expected trait count, 0..10.
std::string expected_count(int percent) { return format_int(static_cast<int64_t>(std::rint(percent / 10.0))); }

// The mean over the last 20 cycles, whatever number of cycles was added.
float last_twenty_mean(float sum) { return float(double(sum) / 20.0); }

// The run and what decides its empty fields: a column of a game, a trait or a
// rule the run did not use is left empty.
struct Row {
  const Simulation& sim;
  const TSimParams& p;
  const TCycleStats& s;  // the last cycle's
  char sep;
  bool no_veng;         // vengefulness plays no part: only the Collective Action game, without norms
  bool no_enforcement;  // nobody punishes: no Collective Action game, or no norms
  bool no_rel;          // relatives are not recognised

  std::string fixed(float v) const { return format_fixed3(v, sep); }
};

struct Column {
  TableColumn about;
  std::string (*field)(const Row&);
  bool flush_after = false;  // the line is flushed after each group of fields
};
constexpr bool kFlush = true;
constexpr WrittenAs kInteger = WrittenAs::integer;
constexpr WrittenAs kDecimals = WrittenAs::three_decimals;

// The columns in file order.
const Column kColumns[] = {
    {{"r_seed", "F8.2", "Random Seed", kInteger}, [](const Row& r) { return format_int(r.sim.run.seed); }},
    {{"n_agents", "F4.2", "Initial number of agents", kInteger},
     [](const Row& r) { return format_int(r.p.ini_n_agents); }},
    {{"w_width", "F2.2", "World width", kInteger}, [](const Row& r) { return format_int(r.p.w_width); }},
    {{"w_height", "F2.2", "World height", kInteger}, [](const Row& r) { return format_int(r.p.w_height); }},
    // The last cycle run: less than n_cycles when the population died out.
    {{"n_cycles", "F3.2", "Number of cycles", kInteger}, [](const Row& r) { return format_int(r.sim.cycle); }, kFlush},
    {{"flat", "F1.2", "Flat world", kInteger}, [](const Row& r) { return format_flag(r.p.flat); }},
    {{"pd_game", "F1.2", "Prisoner's Dilemma", kInteger}, [](const Row& r) { return format_flag(!r.p.ca_only); }},
    {{"ca_game", "F1.2", "Collective Action", kInteger},
     [](const Row& r) { return format_flag(!r.p.pd_only); }, kFlush},
    {{"bold", "F2.2", "Average Boldness in first population", kInteger},
     [](const Row& r) { return expected_count(r.p.bold); }},
    {{"veng", "F2.2", "Average Vengefulness in first population", kInteger},
     [](const Row& r) { return r.no_veng ? std::string() : expected_count(r.p.veng); }},
    {{"grat", "F2.2", "Average Gratefulness in first population", kInteger},
     [](const Row& r) { return r.p.ca_only ? std::string() : expected_count(r.p.grat); }},
    {{"remb", "F2.2", "Average Remembrance in first population", kInteger},
     [](const Row& r) { return r.p.ca_only ? std::string() : expected_count(r.p.remb); }, kFlush},
    {{"die_af_r", "F2.2", "Die after reproducing", kInteger},
     [](const Row& r) { return format_flag(r.p.die_after_repro); }},
    {{"age", "F2.2", "Average Age of Death", kInteger},
     [](const Row& r) { return r.p.die_after_repro ? std::string() : format_int(r.p.age); }},
    {{"age_std", "F1.2", "Std. Dev. of Age of Death", kInteger},
     [](const Row& r) { return r.p.die_after_repro ? std::string() : format_int(r.p.age_std); }},
    {{"repro", "F2.2", "Average Age of Reproduction", kInteger},
     [](const Row& r) { return format_int(r.p.repro_age); }},
    {{"repr_std", "F2.2", "Std. Dev. of Age of Reproduction", kInteger},
     [](const Row& r) { return format_int(r.p.repro_std); }, kFlush},
    {{"rec_rel", "F1.2", "Recognize Relatives", kInteger}, [](const Row& r) { return format_flag(r.p.recognize_rel); }},
    {{"sexual", "F1.2", "Sexual Reproduction", kInteger}, [](const Row& r) { return format_flag(r.p.sexual); }},
    {{"mutation", "F2.2", "Mutation Rate", kDecimals}, [](const Row& r) { return r.fixed(r.sim.run.mutation_rate); }},
    {{"malthus1", "F2.2", "Maximum percentage of occupied cells", kInteger},
     [](const Row& r) { return format_int(r.p.malthus_max); }},
    {{"malthus2", "F2.2", "Percentage of mortality during Malthusian correction", kInteger},
     [](const Row& r) { return format_int(r.p.malthus_rate); }, kFlush},
    {{"trust", "F3.2", "Trust Game", kInteger},
     [](const Row& r) { return r.p.ca_only ? std::string() : format_flag(r.p.trust_game); }},
    {{"move_rd", "F3.2", "Move randomly", kInteger},
     [](const Row& r) { return r.p.ca_only ? std::string() : format_flag(r.p.move_rand); }},
    {{"best_ngb", "F3.2", "Towards the best neighbor", kInteger},
     [](const Row& r) { return r.p.ca_only || r.p.move_rand ? std::string() : format_flag(r.p.t_best); }},
    {{"DC", "F3.2", "Payoff for DC", kInteger},
     [](const Row& r) { return r.p.ca_only ? std::string() : format_int(r.p.DC); }},
    {{"CC", "F3.2", "Payoff for CC", kInteger},
     [](const Row& r) { return r.p.ca_only ? std::string() : format_int(r.p.CC); }},
    {{"DD", "F3.2", "Payoff for DD", kInteger},
     [](const Row& r) { return r.p.ca_only ? std::string() : format_int(r.p.DD); }},
    {{"CD", "F3.2", "Payoff for CD", kInteger},
     [](const Row& r) { return r.p.ca_only ? std::string() : format_int(r.p.CD); },
     kFlush},
    {{"cost_c", "F3.2", "Cost of cooperation", kInteger},
     [](const Row& r) { return r.p.pd_only ? std::string() : format_int(r.p.cost_coop); }},
    {{"soc_gain", "F3.2", "Society gain with cooperation", kInteger},
     [](const Row& r) { return r.p.pd_only ? std::string() : format_int(r.p.socty_gain); }},
    {{"norms", "F3.2", "Norms Game", kInteger},
     [](const Row& r) { return r.p.pd_only ? std::string() : format_flag(r.p.norms); }},
    {{"metanorm", "F3.2", "Metanorms Game", kInteger},
     [](const Row& r) { return r.p.pd_only ? std::string() : format_flag(r.p.metanorms); }},
    {{"vsion_ca", "F3.2", "Vision Range of Vigilant Agents in Collective Action", kInteger},
     [](const Row& r) { return r.no_enforcement ? std::string() : format_int(r.p.v_vr); }},
    {{"cost_pun", "F3.2", "Cost of Punishing a defector", kInteger},
     [](const Row& r) { return r.no_enforcement ? std::string() : format_int(r.p.enf_c); }},
    {{"cost_bp", "F3.2", "Cost of Being punished for defection", kInteger},
     [](const Row& r) { return r.no_enforcement ? std::string() : format_int(r.p.punishment); }, kFlush},
    {{"inh_rel", "F3.2", "Percentage of Wealth to Relatives", kInteger},
     [](const Row& r) { return r.no_rel ? std::string() : format_int(r.p.wealth_to_rel); }},
    {{"inh_soc", "F3.2", "Percentage of Wealth to the whole society", kInteger},
     [](const Row& r) { return r.no_rel ? std::string() : format_int(r.p.wealth_to_socty); }, kFlush},
    {{"av_wealt", "F7.2", "Average Wealth", kDecimals}, [](const Row& r) { return r.fixed(r.s.av_wealt); }},
    {{"std_weal", "F6.2", "Std. Dev. from Average Wealth", kDecimals},
     [](const Row& r) { return r.fixed(r.s.st_wealt); }},
    {{"av_bld_s", "F5.2", "Average Boldness towards strangers", kDecimals},
     [](const Row& r) { return r.fixed(r.s.b_str); }},
    {{"av_vg_s", "F5.2", "Average Vengefulness towards strangers", kDecimals},
     [](const Row& r) { return r.no_veng ? std::string() : r.fixed(r.s.v_str); }},
    {{"av_gt_s", "F5.2", "Average Gratefulness towards strangers", kDecimals},
     [](const Row& r) { return r.p.ca_only ? std::string() : r.fixed(r.s.g_str); }},
    {{"av_rb_s", "F5.2", "Average Remembrance towards strangers", kDecimals},
     [](const Row& r) { return r.p.ca_only ? std::string() : r.fixed(r.s.r_str); }, kFlush},
    {{"av_bld_r", "F5.2", "Average Boldness towards relatives", kDecimals},
     [](const Row& r) { return r.no_rel ? std::string() : r.fixed(r.s.b_rel); }},
    {{"av_vg_r", "F5.2", "Average Vengefulness towards relatives", kDecimals},
     [](const Row& r) { return r.no_rel || r.no_veng ? std::string() : r.fixed(r.s.v_rel); }},
    {{"av_gt_r", "F5.2", "Average Gratefulness towards relatives", kDecimals},
     [](const Row& r) { return r.no_rel || r.p.ca_only ? std::string() : r.fixed(r.s.g_rel); }},
    {{"av_rb_r", "F5.2", "Average Remembrance towards relatives", kDecimals},
     [](const Row& r) { return r.no_rel || r.p.ca_only ? std::string() : r.fixed(r.s.r_rel); }, kFlush},
    {{"CC_in_PD", "F5.2", "Proportion of CC in Prisoner's Dilemma", kDecimals},
     [](const Row& r) { return r.p.ca_only ? std::string() : r.fixed(last_twenty_mean(r.sim.sum_cc)); }},
    {{"DD_in_PD", "F5.2", "Proportion of DD in Prisoner's Dilemma", kDecimals},
     [](const Row& r) { return r.p.ca_only ? std::string() : r.fixed(last_twenty_mean(r.sim.sum_dd)); }},
    {{"C_in_CA", "F5.2", "Proportion of Cooperation in Collective Action", kDecimals},
     [](const Row& r) { return r.p.pd_only ? std::string() : r.fixed(last_twenty_mean(r.sim.sum_c_ca)); }},
};

void write_line(Simulation& sim, std::FILE* f, const std::string& path) {
  const TSimParams& p = sim.params;
  const Row row{sim, p, sim.cycle_stats, sim.output.decimal_separator, p.ca_only && !p.norms,
                p.pd_only || !p.norms, !p.recognize_rel};
  TableLine line(f, path, '\t');
  for (const Column& c : kColumns) {
    line.field(c.field(row));
    if (c.flush_after) line.end_group();
  }
  line.end_line(kLineEnd);
}

void write_header(std::FILE* f, const std::string& path) {
  TableLine header(f, path, '\t');
  for (const Column& c : kColumns) header.field(c.about.name);
  header.end_line(kLineEnd);
}

}  // namespace

const std::vector<TableColumn>& run_summary_columns() {
  static const std::vector<TableColumn> columns = descriptions(kColumns);
  return columns;
}

std::string run_summary_header() {
  LineBuffer buffer;
  write_header(buffer.file(), kRunSummaryName);
  return buffer.text();
}

std::string append_run_summary(Simulation& sim) {
  if (!sim.params.save_summary || sim.stop_requested) return "";
  const std::string path = table_path(sim.output, kRunSummaryName);
  LineBuffer buffer;
  if (!sim.output.own_folder) {
    write_line(sim, buffer.file(), path);
    append_whole_line(path, buffer.text());
    return "";
  }
  write_header(buffer.file(), path);
  write_line(sim, buffer.file(), path);
  std::string text = buffer.text();
  write_own_summary(path, text);
  return text;
}

}  // namespace kivra
