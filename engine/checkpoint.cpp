#include "engine/checkpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/agent_table.h"
#include "engine/atomic_file.h"
#include "engine/build_identity.h"
#include "engine/detailed_table.h"
#include "engine/file_reading.h"
#include "engine/memory.h"
#include "engine/one_cycle_table.h"
#include "engine/run_checks.h"
#include "engine/table_file.h"

namespace kivra {

namespace {

constexpr char kMagic[16] = {'K', 'i', 'v', 'r', 'a', 'C', 'h', 'e', 'c', 'k', 'p', 'o', 'i', 'n', 't', '\n'};
// The program's name in the build a checkpoint records (both programs write them).
constexpr const char* kProgram = "kivra";
constexpr uint32_t kFirstFormat = 1;  // without the run's record and the tables' sums
// A checkpoint of the largest world is some 9 MB; anything far beyond is no checkpoint.
constexpr uint64_t kLargestBody = uint64_t{64} << 20;
constexpr std::size_t kLongestText = 4096;
constexpr std::size_t kLongestRecord = std::size_t{1} << 20;

// A field added to one of these must be added to its list below too, or a
// resumed run would lose it; the sizes are those of x86-64 Linux.
static_assert(sizeof(void*) != 8 || sizeof(TSimParams) == 152, "list the new field of TSimParams below");
static_assert(sizeof(RunState) == 12, "list the new field of RunState below");
// (TAgent's expectations are not saved: they follow from the memory, and a
// loaded agent has them worked out again.)
static_assert(sizeof(TAgent) == 896, "list the new field of TAgent below");
static_assert(sizeof(TCycleStats) == 204, "list the new field of TCycleStats below");
static_assert(sizeof(THistorySample) == 56, "list the new field of THistorySample below");

// ---- Encoding: one call per field, the same list for writing and reading.

class Writer {
 public:
  std::string bytes;

  template <class T>
    requires std::is_arithmetic_v<T>
  void operator()(const char*, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      bytes += static_cast<char>(v ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
      static_assert(sizeof(T) == 4);
      put(std::bit_cast<uint32_t>(v), 4);
    } else {
      put(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(v)), sizeof(T));
    }
  }
  void operator()(const char*, const std::string& text) {
    (*this)("", static_cast<uint32_t>(text.size()));
    bytes += text;
  }

 private:
  void put(uint64_t v, std::size_t n) {
    char le[8];
    for (std::size_t i = 0; i < n; ++i) le[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    bytes.append(le, n);
  }
};

class Reader {
 public:
  Reader(const char* at, const char* end) : at_(at), end_(end) {}
  bool failed = false;
  std::string why;  // the first field that could not be read

  template <class T>
    requires std::is_arithmetic_v<T>
  void operator()(const char* name, T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      uint64_t b = 0;
      if (!take(b, 1, name)) return;
      if (b > 1) return fail(name);
      v = b == 1;
    } else if constexpr (std::is_floating_point_v<T>) {
      uint64_t b = 0;
      if (take(b, 4, name)) v = std::bit_cast<T>(static_cast<uint32_t>(b));
    } else {
      uint64_t b = 0;
      if (take(b, sizeof(T), name)) v = static_cast<T>(static_cast<std::make_unsigned_t<T>>(b));
    }
  }
  void operator()(const char* name, std::string& text, std::size_t longest = kLongestText) {
    uint32_t n = 0;
    (*this)(name, n);
    if (failed) return;
    if (n > longest || n > static_cast<std::size_t>(end_ - at_)) return fail(name);
    text.assign(at_, n);
    at_ += n;
  }
  bool at_end() const { return at_ == end_; }
  void fail(const char* name) {
    if (!failed) why = name;
    failed = true;
    at_ = end_;
  }

 private:
  bool take(uint64_t& v, std::size_t n, const char* name) {
    if (failed) return false;
    if (static_cast<std::size_t>(end_ - at_) < n) {
      fail(name);
      return false;
    }
    v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= uint64_t{static_cast<unsigned char>(at_[i])} << (8 * i);
    at_ += n;
    return true;
  }
  const char* at_;
  const char* end_;
};

// The settings in the order of TSimParams. Each field has its name, which a
// refusal names when the folder's run has another value.
template <class A, class P>
void params_fields(A& a, P& p) {
  a("w_width", p.w_width), a("w_height", p.w_height), a("ini_n_agents", p.ini_n_agents), a("delay", p.delay);
  a("n_cycles", p.n_cycles), a("flat", p.flat), a("show_world", p.show_world), a("once_a_cycle", p.once_a_cycle);
  a("show_history", p.show_history), a("show_news", p.show_news), a("play_sound", p.play_sound);
  a("save_details", p.save_details), a("save_summary", p.save_summary), a("save_onecycle", p.save_onecycle);
  a("cycletosave", p.cycletosave), a("pd_only", p.pd_only), a("ca_only", p.ca_only);
  a("recognize_rel", p.recognize_rel), a("die_after_repro", p.die_after_repro), a("sexual", p.sexual);
  a("malthus_max", p.malthus_max), a("malthus_rate", p.malthus_rate), a("wealth_to_rel", p.wealth_to_rel);
  a("wealth_to_socty", p.wealth_to_socty), a("repro_age", p.repro_age), a("repro_std", p.repro_std);
  a("age", p.age), a("age_std", p.age_std), a("mutation", p.mutation), a("trust_game", p.trust_game);
  a("move_rand", p.move_rand), a("intentional", p.intentional), a("t_best", p.t_best), a("av_worst", p.av_worst);
  a("DC", p.DC), a("CC", p.CC), a("DD", p.DD), a("CD", p.CD), a("ref_pay", p.ref_pay);
  a("bold", p.bold), a("veng", p.veng), a("grat", p.grat), a("remb", p.remb);
  a("norms", p.norms), a("metanorms", p.metanorms), a("cost_coop", p.cost_coop), a("socty_gain", p.socty_gain);
  a("v_vr", p.v_vr), a("punishment", p.punishment), a("enf_c", p.enf_c), a("choose_seed", p.choose_seed);
  a("seed", p.seed), a("save_images", p.save_images), a("image_every", p.image_every);
  a("image_name", p.image_name), a("show_bold_veng", p.show_bold_veng);
}

template <class A, class R>
void run_state_fields(A& a, R& r) {
  a("n_agents", r.n_agents), a("malthus_limit", r.malthus_limit), a("mutation_rate", r.mutation_rate);
  a("run seed", r.seed);
}

template <class A, class T>
void agent_fields(A& a, T& g) {
  a("color_bv", g.color_bv), a("wealth", g.wealth), a("x", g.x), a("y", g.y), a("age", g.age);
  a("repro_age", g.repro_age), a("death_age", g.death_age), a("reproduced", g.reproduced);
  for (auto& t : g.traits) a("traits", t);
  a("id", g.id), a("p1", g.p1), a("p2", g.p2), a("gp1", g.gp1), a("gp2", g.gp2), a("gp3", g.gp3), a("gp4", g.gp4);
  a("n_pd_games", g.n_pd_games), a("color_rg", g.color_rg);
  for (auto& row : g.genes.rows)
    for (auto& locus : row) a("genes", locus);
  for (int k = 0; k < kMemoryEntries; ++k) {
    a("partner_id", g.partner_ids[k]);
    for (auto& c : g.memory[k].cycles) a("memory cycles", c);
    for (auto& pay : g.memory[k].payoffs) a("memory payoffs", pay);
  }
}

template <class A, class S>
void cycle_stats_fields(A& a, S& s) {
  a("cycle", s.cycle), a("n_agents", s.n_agents), a("n_games", s.n_games), a("av_wealt", s.av_wealt);
  a("st_wealt", s.st_wealt), a("c_in_CA", s.c_in_CA), a("CC", s.CC), a("DD", s.DD);
  a("b_str", s.b_str), a("v_str", s.v_str), a("g_str", s.g_str), a("r_str", s.r_str);
  a("b_rel", s.b_rel), a("v_rel", s.v_rel), a("g_rel", s.g_rel), a("r_rel", s.r_rel);
  a("std_b_st", s.std_b_st), a("std_v_st", s.std_v_st), a("std_g_st", s.std_g_st), a("std_r_st", s.std_r_st);
  a("std_b_rl", s.std_b_rl), a("std_v_rl", s.std_v_rl), a("std_g_rl", s.std_g_rl), a("std_r_rl", s.std_r_rl);
  a("n_g1_ags", s.n_g1_ags), a("n_g2_ags", s.n_g2_ags), a("n_g3_ags", s.n_g3_ags);
  for (auto& v : s.g1) a("g1", v);
  for (auto& v : s.g2) a("g2", v);
  for (auto& v : s.g3) a("g3", v);
}

template <class A, class H>
void history_fields(A& a, H& h) {
  a("b_str", h.b_str), a("b_rel", h.b_rel), a("v_str", h.v_str), a("v_rel", h.v_rel), a("r_str", h.r_str);
  a("r_rel", h.r_rel), a("c_in_CA", h.c_in_CA), a("DD", h.DD), a("CC", h.CC), a("g_str", h.g_str);
  a("g_rel", h.g_rel), a("cycle", h.cycle), a("n_agents", h.n_agents), a("av_wealt", h.av_wealt);
}

// The counters of a run, in the order of the file.
template <class A, class C>
void counter_fields(A& a, C& c) {
  a("cycle", c.cycle), a("turn", c.turn), a("turn_count", c.turn_count), a("last_id", c.last_id);
  a("cell_count", c.cell_count), a("pd_games", c.pd_games), a("pd_cc", c.pd_cc), a("pd_dd", c.pd_dd);
  a("ca_games", c.ca_games), a("ca_coop", c.ca_coop), a("society_wealth", c.society_wealth);
  a("last_pd_games", c.last_pd_games), a("last_ca_games", c.last_ca_games);
  a("free_slot_floor", c.free_slot_floor), a("live_slot_ceiling", c.live_slot_ceiling);
}

struct Counters {
  int32_t cycle;
  int16_t turn, turn_count;
  int32_t last_id;
  int16_t cell_count, pd_games, pd_cc, pd_dd, ca_games, ca_coop;
  int32_t society_wealth;
  int16_t last_pd_games, last_ca_games;
  int32_t free_slot_floor, live_slot_ceiling;
};

// What a checkpoint records of the tables its run wrote before it.
struct TableSums {
  uint32_t detailed_crc = 0;  // of the detailed table's first detail_bytes bytes
  bool one_cycle_written = false;
  uint64_t one_cycle_size = 0;
  uint32_t one_cycle_crc = 0;
};

// Everything a checkpoint holds, read and checked before any of it reaches
// the simulation.
struct Saved {
  uint32_t format = kCheckpointFormat;
  std::string run_record;
  TSimParams params;
  RunState run;
  uint32_t rng_state = 0;
  uint64_t draw_count = 0;
  char decimal_separator = '.';
  RunPlace place = RunPlace::elsewhere;
  Counters counters{};
  std::vector<int16_t> turn_order;
  std::vector<int32_t> world;  // kMaxSide * kMaxSide cells, x-major from (1, 1); 0 outside the world
  std::vector<std::pair<int, TAgent>> agents;  // the slots that are not as clear_agent leaves them
  TCycleStats cycle_stats{};
  std::vector<THistorySample> history;
  float sum_cc = 0, sum_dd = 0, sum_c_ca = 0;
  int16_t picture_count = 1;
  bool details = false;
  uint64_t detail_bytes = 0;
  TableSums tables;
  std::vector<TCycleStats> detail_rows;
};

Counters counters_of(const Simulation& sim) {
  return {sim.cycle,         sim.turn,          sim.turn_count,       sim.last_id,  sim.cell_count,
          sim.pd_games,      sim.pd_cc,         sim.pd_dd,            sim.ca_games, sim.ca_coop,
          sim.society_wealth, sim.last_pd_games, sim.last_ca_games,   sim.free_slot_floor,
          sim.live_slot_ceiling};
}

// The start of the body as it is read; encode writes the same fields in the
// same order from the simulation.
template <class A>
void body_fields(A& a, Saved& s) {
  params_fields(a, s.params);
  run_state_fields(a, s.run);
  a("random state", s.rng_state), a("draw count", s.draw_count);
  a("decimal separator", s.decimal_separator);
  uint8_t place = static_cast<uint8_t>(s.place);
  a("place", place);
  s.place = static_cast<RunPlace>(place);
  counter_fields(a, s.counters);
}

std::string encode(const Simulation& sim, const std::string& run_record, uint64_t detail_bytes,
                   const TableSums& tables) {
  Writer w;
  // Some 800 bytes a live agent; a crowded world writes megabytes.
  w.bytes.reserve(64 * 1024 + static_cast<std::size_t>(sim.run.n_agents > 0 ? sim.run.n_agents : 0) * 800);
  w("", run_record);
  params_fields(w, sim.params);
  run_state_fields(w, sim.run);
  w("", sim.rng.state), w("", sim.rng.draw_count);
  w("", sim.output.decimal_separator);
  w("", static_cast<uint8_t>(sim.place));
  const Counters counters = counters_of(sim);
  counter_fields(w, counters);
  if (sim.place == RunPlace::paused_between_turns)
    for (int t = 0; t < sim.turn_count; ++t) w("", sim.turn_order[t]);
  // The world's cells; nothing outside them is read while the run goes on.
  for (int x = 1; x <= sim.params.w_width; ++x)
    for (int y = 1; y <= sim.params.w_height; ++y) w("", sim.world[x][y]);
  const TAgent& cleared = cleared_agent();
  uint32_t listed = 0;
  for (int s = kFirstSlot; s <= kLastSlot; ++s)
    if (std::memcmp(&sim.agents[s], &cleared, sizeof cleared) != 0) ++listed;
  w("", listed);
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (std::memcmp(&sim.agents[s], &cleared, sizeof cleared) == 0) continue;
    w("", static_cast<uint16_t>(s));
    agent_fields(w, sim.agents[s]);
  }
  cycle_stats_fields(w, sim.cycle_stats);
  w("", sim.history_len);
  for (int k = 1; k <= sim.history_len; ++k) history_fields(w, sim.history[k]);
  w("", sim.sum_cc), w("", sim.sum_dd), w("", sim.sum_c_ca), w("", sim.picture_count);
  w("", sim.details_this_run), w("", detail_bytes);
  w("", tables.detailed_crc), w("", tables.one_cycle_written), w("", tables.one_cycle_size);
  w("", tables.one_cycle_crc);
  const int16_t rows = sim.details_this_run ? sim.detail_row_count : int16_t{0};
  w("", rows);
  for (int k = 1; k <= rows; ++k) cycle_stats_fields(w, sim.detail_rows[k]);
  return std::move(w.bytes);
}

bool decode(const std::string& body, Saved& s, std::string& why) {
  Reader r(body.data(), body.data() + body.size());
  if (s.format != kFirstFormat) r("run record", s.run_record, kLongestRecord);
  body_fields(r, s);
  if (!r.failed && s.place != RunPlace::between_cycles && s.place != RunPlace::paused_between_turns)
    r.fail("place");
  if (!r.failed && (s.counters.turn_count < 0 || s.counters.turn_count > kMaxAgents)) r.fail("turn_count");
  if (!r.failed && s.place == RunPlace::paused_between_turns) {
    s.turn_order.resize(static_cast<std::size_t>(s.counters.turn_count));
    for (int16_t& t : s.turn_order) r("turn order", t);
  }
  // The settings are read first; the world's size is checked before its cells are read.
  if (!r.failed && (s.params.w_width < 1 || s.params.w_width > kMaxSide)) r.fail("w_width");
  if (!r.failed && (s.params.w_height < 1 || s.params.w_height > kMaxSide)) r.fail("w_height");
  s.world.assign(kMaxSide * kMaxSide, 0);
  for (int x = 1; x <= s.params.w_width && !r.failed; ++x)
    for (int y = 1; y <= s.params.w_height; ++y) r("world", s.world[(x - 1) * kMaxSide + (y - 1)]);
  uint32_t listed = 0;
  r("agent count", listed);
  if (listed > static_cast<uint32_t>(kMaxAgents)) r.fail("agent count");
  int previous = kFirstSlot - 1;
  for (uint32_t k = 0; k < listed && !r.failed; ++k) {
    uint16_t slot = 0;
    r("slot", slot);
    if (!r.failed && (slot <= previous || slot > kLastSlot)) r.fail("slot");
    if (r.failed) break;
    previous = slot;
    s.agents.emplace_back(slot, cleared_agent());
    agent_fields(r, s.agents.back().second);
  }
  cycle_stats_fields(r, s.cycle_stats);
  int16_t history_len = 0;
  r("history length", history_len);
  if (!r.failed && (history_len < 0 || history_len > kHistoryRoom)) r.fail("history length");
  if (!r.failed) {
    s.history.resize(static_cast<std::size_t>(history_len));
    for (THistorySample& h : s.history) history_fields(r, h);
  }
  r("sum_cc", s.sum_cc), r("sum_dd", s.sum_dd), r("sum_c_ca", s.sum_c_ca), r("picture_count", s.picture_count);
  r("details", s.details), r("detail bytes", s.detail_bytes);
  if (s.format != kFirstFormat) {
    r("detailed table's CRC-32", s.tables.detailed_crc), r("one-cycle table", s.tables.one_cycle_written);
    r("one-cycle table's size", s.tables.one_cycle_size), r("one-cycle table's CRC-32", s.tables.one_cycle_crc);
  }
  int16_t rows = 0;
  r("detail rows", rows);
  // A full batch is written at once, so fewer than a batch wait.
  if (!r.failed && (rows < 0 || rows >= kDetailBatch || (rows > 0 && !s.details))) r.fail("detail rows");
  if (!r.failed) {
    s.detail_rows.resize(static_cast<std::size_t>(rows));
    for (TCycleStats& row : s.detail_rows) cycle_stats_fields(r, row);
  }
  if (!r.failed && !r.at_end()) r.fail("the end of the state");
  if (r.failed) why = "it cannot be read at " + r.why;
  return !r.failed;
}

int count_ones(const uint8_t (&row)[kLoci]) {
  int n = 0;
  for (uint8_t locus : row) n += locus;
  return n;
}

// Whether the saved state is one a run can reach; a checkpoint that holds
// another one (made by hand or damaged past its checksum) could make the
// cycles leave their arrays. Returns what is impossible, or "".
std::string impossible_state(const Saved& s) {
  if (auto refusal = cycle_refusal(s.params)) return "its settings cannot run: " + *refusal;
  const Counters& c = s.counters;
  const int width = s.params.w_width, height = s.params.w_height;
  if (c.cell_count != width * height) return "its cell count is not the world's";
  if (c.cycle < 0) return "its cycle is negative";
  if (c.free_slot_floor < kFirstSlot || c.free_slot_floor > kLastSlot + 1) return "its lowest free slot is impossible";
  if (c.live_slot_ceiling < kFirstSlot - 1 || c.live_slot_ceiling > kLastSlot)
    return "its highest live slot is impossible";
  const char sep = s.decimal_separator;
  if (sep == '\0' || sep == '\t' || sep == '\r' || sep == '\n') return "its decimal separator is impossible";

  // Every live agent stands on its own cell inside the world, carries genes
  // of 0s and 1s with their counts, and lies where the scans look for it.
  std::vector<int> live_at(kLastSlot + 1, 0);  // slot -> 1 when live
  int live = 0;
  for (const auto& [slot, a] : s.agents) {
    if (a.color_bv < 0 || a.color_bv == 1) return "agent slot " + std::to_string(slot) + " is neither free nor live";
    if (a.color_bv == 0) continue;
    if (slot > c.cell_count + 1 || slot > c.live_slot_ceiling)
      return "agent slot " + std::to_string(slot) + " lies beyond the live slots";
    if (a.x < 1 || a.x > width || a.y < 1 || a.y > height)
      return "agent slot " + std::to_string(slot) + " stands outside the world";
    if (s.world[(a.x - 1) * kMaxSide + (a.y - 1)] != slot)
      return "agent slot " + std::to_string(slot) + " is not on its cell";
    for (int row = 0; row < kGeneRows; ++row) {
      for (uint8_t locus : a.genes.rows[row])
        if (locus > 1) return "agent slot " + std::to_string(slot) + " has a gene other than 0 or 1";
      if (a.traits[row] != count_ones(a.genes.rows[row]))
        return "agent slot " + std::to_string(slot) + " has traits that its genes do not give";
    }
    live_at[slot] = 1;
    ++live;
  }
  if (live != s.run.n_agents) return "its number of agents is not that of its live agents";
  for (int slot = kFirstSlot; slot < c.free_slot_floor; ++slot)
    if (!live_at[slot]) return "a slot below its lowest free slot is free";
  for (int x = 1; x <= kMaxSide; ++x)
    for (int y = 1; y <= kMaxSide; ++y) {
      const int32_t v = s.world[(x - 1) * kMaxSide + (y - 1)];
      if (v == 0 || v == 1) continue;
      // An agent's cell was checked from the agent's side; any other mark is impossible.
      if (v < kFirstSlot || v > kLastSlot || !live_at[v])
        return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") holds no agent of the table";
    }
  if (s.place == RunPlace::paused_between_turns) {
    if (c.turn < 1 || c.turn > c.turn_count) return "its turn is impossible";
    // The agents still to take their turn this cycle are live.
    for (int t = c.turn; t < c.turn_count; ++t)
      if (s.turn_order[t] < kFirstSlot || s.turn_order[t] > kLastSlot || !live_at[s.turn_order[t]])
        return "its turn order lists an agent that is not live";
  }
  return "";
}

std::string errno_text() { return std::strerror(errno); }

CheckpointLoad refused(CheckpointRefusal refusal, std::string message) {
  CheckpointLoad load;
  load.refusal = refusal;
  load.message = std::move(message);
  return load;
}

enum class CheckpointRead { read, unreadable, not_a_file };

// Reads a checkpoint: a regular file only, never through a symbolic link,
// and without waiting on a FIFO or a device for a writer.
CheckpointRead read_checkpoint_file(const std::string& path, std::string& bytes, std::string& why) {
  bytes.clear();
  const FileRead read = read_file_in_chunks(path, {}, [&](const char* data, std::size_t size) {
    bytes.append(data, size);
    return bytes.size() <= kLargestBody + 1024;  // too long to be a checkpoint; refused by its header
  });
  switch (read.problem) {
    case FileProblem::none: return CheckpointRead::read;
    case FileProblem::symbolic_link: why = path + " is a symbolic link, not a checkpoint"; return CheckpointRead::not_a_file;
    case FileProblem::folder:
    case FileProblem::not_regular: why = path + " is not a regular file"; return CheckpointRead::not_a_file;
    case FileProblem::missing:
    case FileProblem::too_large:
    case FileProblem::unreadable: break;
  }
  why = path + ": " + std::strerror(read.error);
  return CheckpointRead::unreadable;
}

// The size and CRC-32 of a whole table; false when it cannot be read as a
// regular file. The tables are written through a link the user made, and
// are read through it too.
bool sum_of_table(const std::string& path, uint64_t& size, uint32_t& crc) {
  const ReadableFile table(path, true);
  crc = 0;
  size = table.opened().ok() ? static_cast<uint64_t>(table.status().st_size) : 0;
  return table.opened().ok() && extend_crc32_of_file(table.fd(), 0, size, crc);
}

// Whether the run has written its one-cycle table by the moment it is saved:
// after the end of that cycle, which a run paused within it has not reached.
bool one_cycle_table_written(const Simulation& sim) {
  const TSimParams& p = sim.params;
  if (!p.save_onecycle || p.cycletosave < 1) return false;
  return sim.place == RunPlace::paused_between_turns ? sim.cycle > p.cycletosave : sim.cycle >= p.cycletosave;
}


// Each setting's name and value as text.
struct SettingTexts {
  std::vector<std::pair<std::string, std::string>> fields;
  template <class T>
  void operator()(const char* name, const T& v) {
    if constexpr (std::is_same_v<T, std::string>)
      fields.emplace_back(name, v);
    else
      fields.emplace_back(name, std::to_string(+v));
  }
};

// The first setting that differs between the checkpoint and the folder's run.
std::string first_setting_difference(const TSimParams& saved, const TSimParams& folder) {
  SettingTexts a, b;
  params_fields(a, saved);
  params_fields(b, folder);
  for (std::size_t i = 0; i < a.fields.size(); ++i)
    if (a.fields[i].second != b.fields[i].second)
      return a.fields[i].first + " is " + a.fields[i].second + " in the checkpoint and " + b.fields[i].second +
             " for the run of this folder";
  return "";
}

// The first line where two records part, each line shown as "name: value".
std::string first_record_difference(const std::string& saved, const std::string& folder) {
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (const auto tab = line.find('\t'); tab != std::string::npos) line.replace(tab, 1, ": ");
      out.push_back(line);
      at = end + 1;
    }
    return out;
  };
  const std::vector<std::string> a = lines(saved), b = lines(folder);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? "\"" + a[i] + "\"" : "nothing";
    const std::string y = i < b.size() ? "\"" + b[i] + "\"" : "nothing";
    if (x == y) continue;
    if (a.empty()) return "it records no run where the folder's run is " + y;
    return "its run is " + x + " where the folder's run is " + y;
  }
  return "";
}

// The detailed table of the folder, opened for writing and checked against
// what the checkpoint records; -1 and `why` when it does not go as far or
// its rows are not those the checkpoint's run wrote. `sum` gets the CRC-32
// of the bytes kept.
int open_detailed_table_to_resume(const std::string& path, const Saved& saved, TablePrefixSum& sum,
                                  std::string& why) {
  const uint64_t bytes = saved.detail_bytes;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    why = path + ": " + errno_text() + "; the checkpoint's run wrote " + std::to_string(bytes) + " bytes of it";
    return -1;
  }
  struct stat st {};
  const std::string header = detailed_table_header();
  std::string first(header.size(), '\0');
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = path + " is not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) < bytes) {
    why = path + " holds " + std::to_string(st.st_size) + " bytes, fewer than the " + std::to_string(bytes) +
          " the checkpoint's run had written";
  } else if (bytes < header.size() || ::pread(fd, first.data(), first.size(), 0) != static_cast<ssize_t>(first.size()) ||
             first != header) {
    why = path + " does not begin with the detailed table's header";
  } else if (sum = {bytes, 0}; !extend_crc32_of_file(fd, 0, bytes, sum.crc)) {
    why = path + ": " + errno_text();
  } else if (saved.format != kFirstFormat && sum.crc != saved.tables.detailed_crc) {
    why = path + " is not the table the checkpoint's run wrote: its first " + std::to_string(bytes) +
          " bytes differ (their CRC-32)";
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

void apply(Simulation& sim, Saved& s, std::FILE* detailed, const std::string& detailed_path) {
  abandon_detailed_table(sim);  // also zeroes the buffered rows
  sim.params = s.params;
  sim.run = s.run;
  sim.rng.state = s.rng_state;
  sim.rng.draw_count = s.draw_count;
  sim.output.decimal_separator = s.decimal_separator;
  const Counters& c = s.counters;
  sim.cycle = c.cycle;
  sim.turn = c.turn;
  sim.turn_count = c.turn_count;
  sim.last_id = c.last_id;
  sim.cell_count = c.cell_count;
  sim.pd_games = c.pd_games, sim.pd_cc = c.pd_cc, sim.pd_dd = c.pd_dd;
  sim.ca_games = c.ca_games, sim.ca_coop = c.ca_coop;
  sim.society_wealth = c.society_wealth;
  sim.last_pd_games = c.last_pd_games, sim.last_ca_games = c.last_ca_games;
  std::memset(sim.turn_order, 0, sizeof sim.turn_order);
  for (std::size_t t = 0; t < s.turn_order.size(); ++t) sim.turn_order[t] = s.turn_order[t];
  sim.n_neighbours = 0;
  for (int x = 1; x <= kMaxSide; ++x)
    for (int y = 1; y <= kMaxSide; ++y) sim.world[x][y] = s.world[(x - 1) * kMaxSide + (y - 1)];
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) sim.agents[slot] = cleared_agent();
  // The saved slots are the live agents and the freed slots that still hold
  // an agent that died, which may lie above the highest live one: the next
  // run's start clears up to the highest of them, or its first population
  // would be drawn into slots that are not clear.
  int highest_saved = kFirstSlot - 1;
  for (const auto& [slot, agent] : s.agents) {
    sim.agents[slot] = agent;
    refresh_expectations(sim.agents[slot]);
    highest_saved = std::max(highest_saved, slot);
  }
  sim.free_slot_floor = c.free_slot_floor;
  sim.live_slot_ceiling = c.live_slot_ceiling;
  sim.slot_high_water = std::max(c.live_slot_ceiling, highest_saved);  // every slot above it was cleared above
  sim.cycle_stats = s.cycle_stats;
  std::memset(sim.history, 0, sizeof sim.history);
  for (std::size_t k = 0; k < s.history.size(); ++k) sim.history[k + 1] = s.history[k];
  sim.history_len = static_cast<int16_t>(s.history.size());
  sim.sum_cc = s.sum_cc, sim.sum_dd = s.sum_dd, sim.sum_c_ca = s.sum_c_ca;
  sim.picture_count = s.picture_count;
  sim.details_this_run = s.details;
  // A run loaded before and never continued gives way, with its table file
  // as it was loaded (nothing has been written to it since).
  if (sim.detailed_file && sim.detailed_file != detailed) std::fclose(sim.detailed_file);
  sim.detailed_file = detailed;
  sim.detailed_path = detailed_path;
  for (std::size_t k = 0; k < s.detail_rows.size(); ++k) sim.detail_rows[k + 1] = s.detail_rows[k];
  sim.detail_row_count = static_cast<int16_t>(s.detail_rows.size());
  sim.running = sim.paused = sim.stop_requested = false;
  sim.obstacle_mode = sim.new_agent_mode = false;
  sim.place = s.place;
}

}  // namespace

bool can_save_run(const Simulation& sim) {
  return sim.running && (sim.place == RunPlace::between_cycles || sim.place == RunPlace::paused_between_turns);
}

std::string save_checkpoint(const Simulation& sim, const std::string& path, const std::string& run_record,
                            TablePrefixSum* detailed_sum) {
  if (!can_save_run(sim)) return "A run can be saved only while it is paused or between two cycles.";
  // The rows written so far reach the disk before a checkpoint says they are there.
  uint64_t detail_bytes = 0;
  TableSums tables;
  if (sim.details_this_run && sim.detailed_file) {
    if (std::fflush(sim.detailed_file) != 0 || ::fdatasync(::fileno(sim.detailed_file)) != 0)
      return sim.detailed_path + ": " + errno_text();
    struct stat st {};
    if (::fstat(::fileno(sim.detailed_file), &st) != 0) return sim.detailed_path + ": " + errno_text();
    detail_bytes = static_cast<uint64_t>(st.st_size);
    // The table is written for writing only: its rows are read back through a
    // descriptor of their own, of the same file. Only the rows added since
    // the last checkpoint are read.
    TablePrefixSum sum = detailed_sum ? *detailed_sum : TablePrefixSum();
    if (sum.bytes > detail_bytes) sum = {};
    const ReadableFile table(sim.detailed_path, true);
    const struct stat& same = table.status();
    const bool read = table.opened().ok() && same.st_ino == st.st_ino && same.st_dev == st.st_dev &&
                      extend_crc32_of_file(table.fd(), sum.bytes, detail_bytes, sum.crc);
    const int error = table.opened().error;
    if (!read) return sim.detailed_path + ": " + (error ? std::strerror(error) : "it cannot be read back");
    sum.bytes = detail_bytes;
    tables.detailed_crc = sum.crc;
    if (detailed_sum) *detailed_sum = sum;
  }
  if (one_cycle_table_written(sim))
    tables.one_cycle_written =
        sum_of_table(table_path(sim.output, kOneCycleTableName), tables.one_cycle_size, tables.one_cycle_crc);
  const std::string body = encode(sim, run_record, detail_bytes, tables);
  Writer head;
  head.bytes.assign(kMagic, sizeof kMagic);
  head("", kCheckpointFormat);
  const std::string build = build_identity_line(kProgram);
  head("", static_cast<uint16_t>(build.size()));
  head.bytes += build;
  head("", static_cast<uint64_t>(body.size()));
  head("", extend_crc32(0, body.data(), body.size()));

  return write_file_atomically(path, head.bytes + body);
}

CheckpointLoad load_checkpoint(Simulation& sim, const std::string& path, const CheckpointMatch& match) {
  using R = CheckpointRefusal;
  if (sim.running) return refused(R::busy, "A run is in progress; a saved run can be loaded only when none is.");
  std::string bytes, why;
  switch (read_checkpoint_file(path, bytes, why)) {
    case CheckpointRead::read: break;
    case CheckpointRead::unreadable: return refused(R::unreadable, why);
    case CheckpointRead::not_a_file: return refused(R::damaged, why + "; nothing was changed");
  }
  const auto damaged = [&](const std::string& what) {
    return refused(R::damaged, path + " is damaged: " + what + "; nothing was changed");
  };
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return refused(R::damaged,
                   path + " is not a Kivra checkpoint (it does not begin with \"KivraCheckpoint\"); nothing was changed");
  Reader head(bytes.data() + sizeof kMagic, bytes.data() + bytes.size());
  uint32_t format = 0;
  head("format", format);
  if (head.failed) return damaged("it is cut short");
  if (format != kCheckpointFormat && format != kFirstFormat)
    return refused(R::other_format, path + " is a checkpoint of format version " + std::to_string(format) +
                                        "; this program reads versions " + std::to_string(kFirstFormat) + " and " +
                                        std::to_string(kCheckpointFormat) + "; nothing was changed");
  std::string build;
  uint16_t build_length = 0;
  head("build", build_length);
  const std::size_t header_so_far = sizeof kMagic + 4 + 2;
  if (head.failed || bytes.size() < header_so_far + build_length) return damaged("it is cut short");
  build.assign(bytes.data() + header_so_far, build_length);
  Reader sizes(bytes.data() + header_so_far + build_length, bytes.data() + bytes.size());
  uint64_t body_size = 0;
  uint32_t crc = 0;
  sizes("body size", body_size), sizes("checksum", crc);
  const std::size_t header_size = header_so_far + build_length + 8 + 4;
  if (sizes.failed) return damaged("it is cut short");
  if (body_size > kLargestBody) return damaged("it claims a state of " + std::to_string(body_size) + " bytes");
  if (bytes.size() < header_size + body_size) return damaged("it is cut short");
  if (bytes.size() > header_size + body_size) return damaged("it is longer than the state it records");
  const std::string body = bytes.substr(header_size);
  if (extend_crc32(0, body.data(), body.size()) != crc) return damaged("its checksum does not match its contents");
  // A run goes on only in a build whose runs come out as the one that began
  // it; version 1.0 recorded no results version and is taken as before.
  if (const std::optional<int> results = results_version_of(build); results && *results != kResultsVersion)
    return refused(R::other_results, path + " was written by " + build + "; this is " +
                                         build_identity_line(kProgram) +
                                         ", whose runs come out differently (another results version): its run "
                                         "cannot go on here; nothing was changed");

  auto saved = std::make_unique<Saved>();
  saved->format = format;
  if (!decode(body, *saved, why)) return damaged(why + " (written by " + build + ")");
  if (const std::string impossible = impossible_state(*saved); !impossible.empty())
    return damaged(impossible + " (written by " + build + ")");

  const auto other_run = [&](const std::string& what) {
    return refused(R::other_run,
                   path + " does not belong to the run of " + sim.output.dir + ": " + what + "; nothing was changed");
  };
  if (format == kFirstFormat && !match.earlier_format)
    return other_run("it was written by " + build +
                     ", which did not record the run a checkpoint is of, so it cannot be told from another run's");
  if (format != kFirstFormat && match.run_record)
    if (const std::string difference = first_record_difference(saved->run_record, *match.run_record);
        !difference.empty())
      return other_run(difference);
  if (match.seed && *match.seed != saved->run.seed)
    return other_run("its run has the seed " + std::to_string(saved->run.seed) + ", the folder's run " +
                     std::to_string(*match.seed));
  if (match.params)
    if (const std::string difference = first_setting_difference(saved->params, *match.params); !difference.empty())
      return other_run(difference);
  if (saved->tables.one_cycle_written) {
    const std::string table = table_path(sim.output, kOneCycleTableName);
    uint64_t size = 0;
    uint32_t table_crc = 0;
    if (!sum_of_table(table, size, table_crc))
      return other_run(table + " is missing or cannot be read; the checkpoint's run wrote it in cycle " +
                       std::to_string(saved->params.cycletosave));
    if (size != saved->tables.one_cycle_size || table_crc != saved->tables.one_cycle_crc)
      return other_run(table + " is not the one-cycle table the checkpoint's run wrote");
  }

  CheckpointLoad loaded;
  loaded.build = build;
  loaded.earlier_format = format == kFirstFormat;
  std::FILE* detailed = nullptr;
  const std::string detailed_path = table_path(sim.output, kDetailedTableName);
  if (saved->details) {
    const int fd = open_detailed_table_to_resume(detailed_path, *saved, loaded.detailed_table, why);
    if (fd < 0) return other_run(why);
    // Only now, with every check passed, is anything changed: the rows past
    // the checkpoint (written before the run was stopped) are cut off.
    if (::ftruncate(fd, static_cast<off_t>(saved->detail_bytes)) != 0 || ::lseek(fd, 0, SEEK_END) < 0 ||
        !(detailed = ::fdopen(fd, "wb"))) {
      const std::string failed = detailed_path + ": " + errno_text();
      ::close(fd);
      return refused(R::unreadable, failed);
    }
  }
  apply(sim, *saved, detailed, detailed_path);
  return loaded;
}

}  // namespace kivra
