/*
 * Checks saving a simulation to a checkpoint and going on from it. A run stopped at a save and
 * continued, even in another Simulation object, must write tables identical to the bytes of a run
 * that was never stopped. SaveAndStop and SaveOften are frontends that save at chosen cycles
 * through the cycle_ended and wait_ms callbacks, then ask the run to stop. Other tests spoil the
 * checkpoint, its tables or its build line. They then check that load_checkpoint refuses the file
 * with the right CheckpointRefusal and message, and that it leaves the simulation (compared by
 * fingerprint) and the files unchanged. The last tests cover files written by version 1.0 and the
 * cases where a save is refused.
 */
#include "engine/checkpoint.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/agent_table.h"
#include "engine/build_identity.h"
#include "engine/cycle_driver.h"
#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"
#include "temp_folder.h"

namespace kivra {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// A seeded run on a 10 x 10 world writing every table; the one-cycle table
// falls after the moments the tests save at, so a resumed run writes it.
void set_table_run(Simulation& sim, const std::string& dir, int32_t seed = 11) {
  // A fixed seed with choose_seed set makes every run of these settings repeat exactly, which is
  // what lets tables from separate runs be compared byte for byte.
  TSimParams& p = sim.params;
  p.w_width = p.w_height = 10;
  p.ini_n_agents = 30;
  p.n_cycles = 60;
  p.recognize_rel = true;
  p.save_details = p.save_summary = p.save_onecycle = true;
  // The one-cycle table is written at cycle 45, after the save points at cycles 20 and 21.
  p.cycletosave = 45;
  p.choose_seed = true;
  p.seed = seed;
  sim.run.malthus_limit = 50;
  sim.output.dir = dir;
}

std::unique_ptr<Simulation> table_run(const std::string& dir) {
  auto sim = make_simulation();
  set_table_run(*sim, dir);
  return sim;
}

enum class SaveAt { between_cycles, paused_in_a_cycle };

// Saves the run once it reaches cycle `at` (at the cycle's end, or paused
// after the first turn of the next cycle) and stops it there. Also saves, at
// the same moment, a copy of the state with one more agent counted than
// lives, which no run reaches.
class SaveAndStop : public Frontend {
 public:
  // path_ is where the checkpoint goes, and record_ is the run record written into it, empty by
  // default.
  SaveAndStop(Simulation& sim, SaveAt where, int at, std::string path, std::string record = "")
      : sim_(sim), where_(where), at_(at), path_(std::move(path)), record_(std::move(record)) {}
  void cycle_ended(const Simulation& s) override {
    if (s.cycle != at_) return;
    // For a save in the middle of a cycle, the run is only paused here; it then stops between
    // turns of the next cycle, and wait_ms does the save there. That is why a load of such a file
    // finds cycle 21.
    if (where_ == SaveAt::paused_in_a_cycle) {
      toggle_pause(sim_);
      return;
    }
    save_here();
  }
  void wait_ms(unsigned) override {
    if (sim_.place == RunPlace::paused_between_turns) save_here();
  }
  int turn_saved = 0;

 private:
  // The real checkpoint is written first; the count is raised by one only for the .impossible copy
  // and then lowered again, so the run goes on from its true state. turn_saved keeps the turn so a
  // later load can be checked against it.
  void save_here() {
    EXPECT_TRUE(can_save_run(sim_));
    EXPECT_EQ(save_checkpoint(sim_, path_, record_), "");
    sim_.run.n_agents += 1;
    EXPECT_EQ(save_checkpoint(sim_, path_ + ".impossible", record_), "");
    sim_.run.n_agents -= 1;
    turn_saved = sim_.turn;
    request_stop(sim_);
  }
  Simulation& sim_;
  SaveAt where_;
  int at_;
  std::string path_, record_;
};

const char* const kTables[] = {kDetailedTableName, kRunSummaryName, kOneCycleTableName};

// The uninterrupted run is the reference. Each save point then gets a run that is stopped at cycle
// 20, loaded into a fresh Simulation, continued, and compared on all three tables and on the
// generator state, last_id and history_len.
TEST(Checkpoint, ARunSavedAndContinuedInAnotherSimulationWritesTheTablesOfTheRunNeverStopped) {
  TempFolder whole, parts;
  auto uninterrupted = table_run(whole.dir());
  ASSERT_EQ(run_simulation(*uninterrupted).end, RunEnd::completed);

  for (const SaveAt where : {SaveAt::between_cycles, SaveAt::paused_in_a_cycle}) {
    SCOPED_TRACE(where == SaveAt::between_cycles ? "saved between cycles" : "saved paused in a cycle");
    // Clears the tables of the previous loop pass; the checkpoint itself is written over by the
    // new save.
    for (const char* name : kTables) fs::remove(parts / name);
    const std::string checkpoint = (parts / kCheckpointFileName).string();
    auto first = table_run(parts.dir());
    SaveAndStop saver(*first, where, 20, checkpoint);
    first->frontend = &saver;
    ASSERT_EQ(run_simulation(*first).end, RunEnd::stopped);
    // The stopped run flushed rows past the checkpoint; the resumed run drops them.
    ASSERT_GT(fs::file_size(parts / kDetailedTableName), 0u);

    auto second = make_simulation();
    second->output.dir = parts.dir();
    const CheckpointLoad load = load_checkpoint(*second, checkpoint);
    ASSERT_TRUE(load.loaded()) << load.message;
    EXPECT_EQ(second->cycle, where == SaveAt::between_cycles ? 20 : 21);
    EXPECT_EQ(second->turn, saver.turn_saved);
    ASSERT_EQ(continue_run(*second).end, RunEnd::completed);

    for (const char* name : kTables) EXPECT_EQ(parts.read(name), whole.read(name)) << name;
    EXPECT_EQ(second->rng.state, uninterrupted->rng.state);
    EXPECT_EQ(second->last_id, uninterrupted->last_id);
    EXPECT_EQ(second->history_len, uninterrupted->history_len);
  }
}

// Whether a slot above the highest live one still holds an agent that died
// (a freed slot keeps all but its mark): a checkpoint saves such slots too.
bool dead_agent_above_the_live_ones(const Simulation& sim) {
  // Compares the raw bytes of every slot above live_slot_ceiling, up to kLastSlot, with a cleared
  // agent; any difference means a dead agent's data is still there.
  for (int s = sim.live_slot_ceiling + 1; s <= kLastSlot; ++s)
    if (std::memcmp(&sim.agents[s], &cleared_agent(), sizeof(TAgent)) != 0) return true;
  return false;
}

// One simulation serves run after run, as a study's job keeps one: whatever
// it held before, a run reset into it, started or gone on from a checkpoint,
// writes the tables of the same run in a new simulation.
TEST(Checkpoint, ARunInASimulationThatHeldOtherRunsWritesTheTablesOfARunInANewOne) {
  // whole and whole_12 are reference runs of seeds 11 and 12 in fresh simulations; stopped holds
  // run 11 saved and stopped at cycle 20.
  TempFolder whole, whole_12, stopped;
  ASSERT_EQ(run_simulation(*table_run(whole.dir())).end, RunEnd::completed);
  auto new_12 = make_simulation();
  set_table_run(*new_12, whole_12.dir(), 12);
  ASSERT_EQ(run_simulation(*new_12).end, RunEnd::completed);
  // Run 11 saved at the end of cycle 20 and stopped.
  const std::string checkpoint = (stopped / kCheckpointFileName).string();
  auto first = table_run(stopped.dir());
  SaveAndStop saver(*first, SaveAt::between_cycles, 20, checkpoint);
  first->frontend = &saver;
  ASSERT_EQ(run_simulation(*first).end, RunEnd::stopped);
  // Makes sure the checkpoint used below really contains freed slots above the live ones, so the
  // test covers them.
  ASSERT_TRUE(dead_agent_above_the_live_ones(*first)) << "the checkpoint should hold freed slots above the live ones";

  // Each TempFolder is held through a unique_ptr in the vector, so the folder lives until the test
  // ends and its address does not move as the vector grows.
  std::vector<std::unique_ptr<TempFolder>> folders;
  const auto new_folder = [&] {
    folders.push_back(std::make_unique<TempFolder>());
    return folders.back()->dir();
  };
  // A folder of its own holding the stopped run, for a run to go on in.
  const auto copy_of_stopped = [&] {
    const std::string dir = new_folder();
    // Every continuation starts from its own copy of the same checkpoint and tables, so no case
    // changes the files another case reads.
    fs::copy(stopped.path(), dir, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    return dir;
  };
  const auto go_on = [&](Simulation& sim, const std::string& dir) {
    const CheckpointLoad load = load_checkpoint(sim, (fs::path(dir) / kCheckpointFileName).string());
    ASSERT_TRUE(load.loaded()) << load.message;
    ASSERT_EQ(continue_run(sim).end, RunEnd::completed);
  };
  // Each entry leaves the simulation in a different state before reset_simulation: untouched;
  // after a 30 x 30 run with 400 agents; after a run continued from the checkpoint; after a
  // checkpoint loaded but never continued; after a run stopped while paused.
  const struct {
    const char* name;
    std::function<void(Simulation&)> held;
  } before[] = {
      {"nothing", [](Simulation&) {}},
      {"a larger world's run", [&](Simulation& sim) {
         set_table_run(sim, new_folder(), 5);
         sim.params.w_width = sim.params.w_height = 30;
         sim.params.ini_n_agents = 400;
         sim.run.malthus_limit = 500;
         ASSERT_EQ(run_simulation(sim).end, RunEnd::completed);
       }},
      {"a run gone on from its checkpoint", [&](Simulation& sim) {
         const std::string dir = copy_of_stopped();
         sim.output.dir = dir;
         go_on(sim, dir);
       }},
      {"a saved run loaded and never continued", [&](Simulation& sim) {
         const std::string dir = copy_of_stopped();
         sim.output.dir = dir;
         ASSERT_TRUE(load_checkpoint(sim, (fs::path(dir) / kCheckpointFileName).string()).loaded());
       }},
      {"a run stopped", [&](Simulation& sim) {
         const std::string dir = new_folder();
         set_table_run(sim, dir, 13);
         SaveAndStop stop_it(sim, SaveAt::paused_in_a_cycle, 30, (fs::path(dir) / kCheckpointFileName).string());
         sim.frontend = &stop_it;
         ASSERT_EQ(run_simulation(sim).end, RunEnd::stopped);
       }},
  };
  for (const auto& b : before) {
    // After the reset, either run 12 is started, to be compared with whole_12, or run 11 goes on
    // from its checkpoint, to be compared with whole.
    for (const bool from_checkpoint : {false, true}) {
      SCOPED_TRACE(std::string("after ") + b.name + (from_checkpoint ? ", a run going on" : ", a run started"));
      auto sim = make_simulation();
      b.held(*sim);
      reset_simulation(*sim);
      const std::string dir = from_checkpoint ? copy_of_stopped() : new_folder();
      set_table_run(*sim, dir, from_checkpoint ? 11 : 12);
      if (from_checkpoint)
        go_on(*sim, dir);
      else
        ASSERT_EQ(run_simulation(*sim).end, RunEnd::completed);
      const TempFolder& expected = from_checkpoint ? whole : whole_12;
      // Using == inside EXPECT_TRUE keeps a failure from printing both whole tables.
      for (const char* name : kTables) EXPECT_TRUE(testing::read_file(fs::path(dir) / name) == expected.read(name)) << name;
    }
  }
}

// What a simulation holds that a load would change.
uint32_t fingerprint(const Simulation& sim) {
  // A CRC-32 over the raw bytes of everything a load could change. A refused load must leave this
  // value unchanged.
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const auto add = [&](const void* p, std::size_t n) { crc = ::crc32(crc, static_cast<const Bytef*>(p), static_cast<uInt>(n)); };
  add(sim.world, sizeof sim.world);
  add(sim.agents, sizeof sim.agents);
  add(&sim.rng.state, sizeof sim.rng.state);
  add(&sim.cycle, sizeof sim.cycle);
  add(&sim.run, sizeof sim.run);
  add(&sim.history_len, sizeof sim.history_len);
  add(&sim.params.w_width, sizeof sim.params.w_width);
  return static_cast<uint32_t>(crc);
}

TEST(Checkpoint, ACheckpointThatCannotBeContinuedIsRefusedWithItsReasonAndChangesNothing) {
  TempFolder folder;
  const std::string checkpoint = (folder / kCheckpointFileName).string();
  auto saved = table_run(folder.dir());
  // The run record stored in the checkpoint is what the "another run" case compares with the
  // record the folder gives.
  SaveAndStop saver(*saved, SaveAt::between_cycles, 20, checkpoint, "seed\t11\ncycles\t60\n");
  saved->frontend = &saver;
  ASSERT_EQ(run_simulation(*saved).end, RunEnd::stopped);
  const std::string good = folder.read(kCheckpointFileName);
  const std::string impossible = folder.read(std::string(kCheckpointFileName) + ".impossible");
  const std::string table = folder.read(kDetailedTableName);
  TSimParams other_settings = saved->params;
  // The checkpoint holds DC 5, so this single change is what the "other settings" case has to
  // report.
  other_settings.DC = 6;

  using R = CheckpointRefusal;
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> spoil;
    CheckpointMatch match;
    R refusal;
    const char* says;
  };
  // Captures the bytes by value, so each returned action writes the same contents whenever it is
  // called.
  const auto checkpoint_is = [](std::string bytes) {
    return [bytes](const TempFolder& f) { f.write(kCheckpointFileName, bytes); };
  };
  std::string flipped = good;
  // Flips one bit of the middle byte; the size is kept, so only the checksum can catch it.
  flipped[flipped.size() / 2] ^= 0x20;
  std::string other_format = good;
  // Byte 16 is the first byte after the 16-byte magic, at the start of the format field; setting
  // it to 3 is what the "format version 3" case expects to be reported.
  other_format[16] = 3;
  const Case cases[] = {
      {"a byte changed", checkpoint_is(flipped), {}, R::damaged, "checksum"},
      {"cut short", checkpoint_is(good.substr(0, good.size() - 100)), {}, R::damaged, "cut short"},
      {"no checkpoint at all", checkpoint_is("[general]\nw_width=10\n"), {}, R::damaged, "not a Kivra checkpoint"},
      {"a state no run reaches", checkpoint_is(impossible), {}, R::damaged, "number of agents"},
      {"another format version", checkpoint_is(other_format), {}, R::other_format, "format version 3"},
      {"a FIFO in its place",
       [](const TempFolder& f) {
         fs::remove(f / kCheckpointFileName);
         ::mkfifo((f / kCheckpointFileName).c_str(), 0600);
       },
       {}, R::damaged, "is not a regular file"},
      {"no file", [](const TempFolder& f) { fs::remove(f / kCheckpointFileName); }, {}, R::unreadable,
       kCheckpointFileName},
      {"the folder's run has another seed", [](const TempFolder&) {}, {12, nullptr, std::nullopt, true},
       R::other_run, "seed 11"},
      {"the folder's run has other settings", [](const TempFolder&) {},
       {std::nullopt, &other_settings, std::nullopt, true}, R::other_run, "DC is 5 in the checkpoint and 6"},
      {"the folder records another run", [](const TempFolder&) {},
       {std::nullopt, nullptr, "seed\t11\ncycles\t80\n", true}, R::other_run,
       "its run is \"cycles: 60\" where the folder's run is \"cycles: 80\""},
      {"the detailed table is shorter",
       [&](const TempFolder& f) { f.write(kDetailedTableName, table.substr(0, 10)); }, {}, R::other_run,
       "fewer than"},
      {"the detailed table is gone", [](const TempFolder& f) { fs::remove(f / kDetailedTableName); }, {},
       R::other_run, kDetailedTableName},
      {"the detailed table is another file", [&](const TempFolder& f) { f.write(kDetailedTableName, "x" + table); },
       {}, R::other_run, "header"},
  };
  // Each case starts from the good checkpoint and the good table, then spoils one of them. A
  // refused load must leave the state unchanged, open no detailed table, allow no save or
  // continuation, and leave both files as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write(kCheckpointFileName, good);
    folder.write(kDetailedTableName, table);
    c.spoil(folder);
    // Reading a FIFO with no writer can block, so its contents are only read when the checkpoint
    // is a regular file.
    const bool regular = fs::is_regular_file(folder / kCheckpointFileName);
    const std::string checkpoint_before = regular ? folder.read(kCheckpointFileName) : "";
    const std::string table_before = folder.exists(kDetailedTableName) ? folder.read(kDetailedTableName) : "";

    auto sim = table_run(folder.dir());
    const uint32_t before = fingerprint(*sim);
    const CheckpointLoad load = load_checkpoint(*sim, checkpoint, c.match);
    EXPECT_EQ(load.refusal, c.refusal) << load.message;
    EXPECT_NE(load.message.find(c.says), std::string::npos) << load.message;
    EXPECT_EQ(fingerprint(*sim), before);
    EXPECT_EQ(sim->detailed_file, nullptr);
    EXPECT_FALSE(can_save_run(*sim));
    EXPECT_EQ(continue_run(*sim).end, RunEnd::refused);
    EXPECT_EQ(regular ? folder.read(kCheckpointFileName) : "", checkpoint_before);
    // The FIFO is removed here, because the next case's write to it could block waiting for a
    // reader.
    if (!regular) fs::remove(folder / kCheckpointFileName);
    EXPECT_EQ(folder.exists(kDetailedTableName) ? folder.read(kDetailedTableName) : "", table_before);
  }
}

// Saves the run with a record and one running sum of its detailed table at
// each cycle of `at`, and stops it at the last.
class SaveOften : public Frontend {
 public:
  // Passing &sum at each save gives the checkpoint a running prefix sum of the detailed table,
  // extended from the one the previous save left.
  SaveOften(Simulation& sim, std::vector<int> at, std::string path) : sim_(sim), at_(std::move(at)), path_(path) {}
  void cycle_ended(const Simulation& s) override {
    if (std::find(at_.begin(), at_.end(), s.cycle) == at_.end()) return;
    EXPECT_EQ(save_checkpoint(sim_, path_, "seed\t11\n", &sum), "");
    if (s.cycle == at_.back()) request_stop(sim_);
  }
  TablePrefixSum sum;

 private:
  Simulation& sim_;
  std::vector<int> at_;
  std::string path_;
};

// The first save at cycle 1003 comes after the first thousand rows have been written to disk; the
// second, at 1010, extends the sum kept from the first.
TEST(Checkpoint, ACheckpointGoesOnOnlyWithTheTablesItsRunWroteBeforeIt) {
  TempFolder folder;
  const std::string checkpoint = (folder / kCheckpointFileName).string();
  auto first = table_run(folder.dir());
  first->params.n_cycles = 1100;
  // Saved past the first thousand rows, which are then on disk; the sum
  // kept from the save before covers the rows added since.
  SaveOften saver(*first, {1003, 1010}, checkpoint);
  first->frontend = &saver;
  ASSERT_EQ(run_simulation(*first).end, RunEnd::stopped);
  const std::string detailed = folder.read(kDetailedTableName), one_cycle = folder.read(kOneCycleTableName);
  ASSERT_GT(saver.sum.bytes, 100000u);
  // The sum covers exactly the first sum.bytes bytes of the table as it is on disk.
  EXPECT_EQ(saver.sum.crc, ::crc32(0, reinterpret_cast<const Bytef*>(detailed.data()), saver.sum.bytes));

  // The offset just past the 500th newline, which is the first byte of the following row.
  const std::size_t row_500 = [&] {
    std::size_t at = 0;
    for (int line = 0; line < 500; ++line) at = detailed.find('\n', at) + 1;
    return at;
  }();
  std::string other_row = detailed;
  other_row[row_500] = other_row[row_500] == '5' ? '6' : '5';  // the cycle's number: 500 becomes 600
  std::string other_agent = one_cycle;
  // Changes the first byte of the one-cycle table's second line.
  other_agent[one_cycle.find('\n') + 1] = '9';

  using R = CheckpointRefusal;
  const struct {
    const char* name;
    std::string detailed, one_cycle;
    bool one_cycle_there;
    R refusal;
    const char* says;
  } cases[] = {
      {"the tables as the run left them", detailed, one_cycle, true, R::none, ""},
      {"a row of the detailed table changed", other_row, one_cycle, true, R::other_run,
       "kivradet.dat is not the table the checkpoint's run wrote"},
      {"another one-cycle table", detailed, other_agent, true, R::other_run,
       "kivracyc.dat is not the one-cycle table the checkpoint's run wrote"},
      {"no one-cycle table", detailed, "", false, R::other_run, "the checkpoint's run wrote it in cycle 45"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write(kDetailedTableName, c.detailed);
    // The one-cycle table is removed in every case, so the "no one-cycle table" case finds none
    // and the others find only the bytes the case gives.
    fs::remove(folder / kOneCycleTableName);
    if (c.one_cycle_there) folder.write(kOneCycleTableName, c.one_cycle);
    auto sim = table_run(folder.dir());
    // A run record that matches the one saved, and files in earlier formats accepted.
    const CheckpointLoad load = load_checkpoint(*sim, checkpoint, {std::nullopt, nullptr, "seed\t11\n", true});
    EXPECT_EQ(load.refusal, c.refusal) << load.message;
    EXPECT_NE(load.message.find(c.says), std::string::npos) << load.message;
    if (load.loaded()) {
      EXPECT_EQ(load.detailed_table.bytes, saver.sum.bytes);
      EXPECT_EQ(load.detailed_table.crc, saver.sum.crc);
      EXPECT_EQ(continue_run(*sim).end, RunEnd::completed);
    } else {
      EXPECT_EQ(folder.read(kDetailedTableName), c.detailed) << "nothing was changed";
    }
  }
}

// The checkpoint's bytes with another build in its header (the body and its
// checksum are untouched).
std::string with_build(const std::string& bytes, const std::string& build) {
  // The header is 16 bytes of magic, a 4-byte format, a 2-byte little-endian length, and then the
  // build text. For example, a 300-character build is written as bytes 0x2C, 0x01. Only the header
  // is rebuilt; everything from the old build's end onward is copied unchanged.
  const std::size_t at = 16 + 4;  // after the magic and the format
  const std::size_t old_length = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
  std::string out = bytes.substr(0, at);
  out += static_cast<char>(build.size() & 0xff);
  out += static_cast<char>(build.size() >> 8);
  return out + build + bytes.substr(at + 2 + old_length);
}

// A build line with another results version is refused, and the message names both builds. One
// with another commit but the same results version loads, and load.build then reports the build
// line from the file.
TEST(Checkpoint, RecordsItsBuildAndGoesOnOnlyInABuildOfTheSameResultsVersion) {
  TempFolder folder;
  const std::string checkpoint = (folder / kCheckpointFileName).string();
  auto first = table_run(folder.dir());
  SaveAndStop saver(*first, SaveAt::between_cycles, 20, checkpoint);
  first->frontend = &saver;
  ASSERT_EQ(run_simulation(*first).end, RunEnd::stopped);
  const std::string saved = folder.read(kCheckpointFileName);
  const std::string here = build_identity_line("kivra");
  ASSERT_NE(saved.find(here), std::string::npos) << "the checkpoint names the build that wrote it";
  const std::string detailed = folder.read(kDetailedTableName);

  BuildIdentity other = build_identity();
  other.commit = std::string(40, 'a');
  other.results_version = kResultsVersion + 1;
  const std::string otherwise = build_identity_line("kivra", other);
  other.results_version = kResultsVersion;
  const std::string same_results = build_identity_line("kivra", other);
  struct Case {
    const char* name;
    std::string build;
    CheckpointRefusal refusal;
  } cases[] = {
      {"another results version", otherwise, CheckpointRefusal::other_results},
      {"another commit of the same results version", same_results, CheckpointRefusal::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write(kCheckpointFileName, with_build(saved, c.build));
    folder.write(kDetailedTableName, detailed);
    auto sim = make_simulation();
    sim->output.dir = folder.dir();
    const uint32_t before = fingerprint(*sim);
    const CheckpointLoad load = load_checkpoint(*sim, checkpoint);
    EXPECT_EQ(load.refusal, c.refusal) << load.message;
    if (c.refusal == CheckpointRefusal::none) {
      EXPECT_EQ(load.build, c.build);
      EXPECT_EQ(sim->cycle, 20);
    } else {
      EXPECT_NE(load.message.find(c.build), std::string::npos) << load.message;
      EXPECT_NE(load.message.find(here), std::string::npos) << load.message;
      EXPECT_EQ(fingerprint(*sim), before);
      EXPECT_EQ(folder.read(kDetailedTableName), detailed) << "nothing was changed";
    }
  }
}

TEST(Checkpoint, ARunSavedByVersionOneGoesOnUnlessTheCallerAsksForItsRecord) {
  // The folder written by version 1.0 sits under app, next to this file's parent folder.
  const fs::path made = fs::path(__FILE__).parent_path().parent_path() / "app" / "made_by_version_1.0" / "single";
  TempFolder folder;
  const std::string checkpoint = (folder / kCheckpointFileName).string();
  fs::copy_file(made / kCheckpointFileName, checkpoint);
  fs::copy_file(made / kDetailedTableName, folder / kDetailedTableName);

  auto strict = make_simulation();
  strict->output.dir = folder.dir();
  CheckpointMatch bound;
  bound.run_record = "seed\t7\n";
  bound.earlier_format = false;
  // Asking for a run record while refusing earlier formats turns the 1.0 file, which has no
  // record, into an other_run refusal.
  const CheckpointLoad refused = load_checkpoint(*strict, checkpoint, bound);
  EXPECT_EQ(refused.refusal, CheckpointRefusal::other_run);
  EXPECT_NE(refused.message.find("it was written by kivra 1.0, which did not record the run"), std::string::npos)
      << refused.message;

  auto sim = make_simulation();
  sim->output.dir = folder.dir();
  // With the default match, the 1.0 file loads, is marked as an earlier format, and its run
  // finishes at cycle 120.
  const CheckpointLoad load = load_checkpoint(*sim, checkpoint);
  ASSERT_TRUE(load.loaded()) << load.message;
  EXPECT_TRUE(load.earlier_format);
  EXPECT_EQ(sim->run.seed, 7);
  EXPECT_EQ(continue_run(*sim).end, RunEnd::completed);
  EXPECT_EQ(sim->cycle, 120);
}

TEST(Checkpoint, ARunIsSavedOnlyWhereItCanGoOnAndAFailedSaveLeavesTheOldFile) {
  TempFolder folder;
  auto sim = table_run(folder.dir());
  folder.write(kCheckpointFileName, "an older checkpoint");
  const std::string path = (folder / kCheckpointFileName).string();
  // No run under way: nothing to save.
  EXPECT_NE(save_checkpoint(*sim, path), "");
  // A run in the middle of a turn (not paused in its loop) cannot be saved either.
  sim->running = true;
  // A running simulation whose place is elsewhere is in the middle of a turn, which is not a place
  // a save can be made from.
  sim->place = RunPlace::elsewhere;
  EXPECT_NE(save_checkpoint(*sim, path), "");
  // A folder that cannot take the new file.
  sim->place = RunPlace::between_cycles;
  const std::string missing = (folder / "missing" / kCheckpointFileName).string();
  // A save into a folder that does not exist fails, names the path, keeps the old checkpoint, and
  // leaves no temporary file behind: the folder holds only that one entry.
  EXPECT_NE(save_checkpoint(*sim, missing).find("missing"), std::string::npos);
  EXPECT_EQ(folder.read(kCheckpointFileName), "an older checkpoint");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kivra
