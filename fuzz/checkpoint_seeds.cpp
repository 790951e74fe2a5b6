// Writes the checkpoint fuzzer's seed files into a folder: checkpoints of
// small runs (4 x 4 to 6 x 6 worlds; both games, each alone; saved between
// cycles and paused in a cycle; with and without the detailed table), each
// whole (first byte even) and as its state alone (first byte odd, which the
// fuzzer wraps in a header of the current format), one cut short and one of
// another format version. A change of the checkpoint's format needs them
// made again:
//
//   build-fuzz/checkpoint_seeds fuzz/corpus/checkpoint

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/frontend.h"
#include "engine/simulation.h"

namespace {

namespace fs = std::filesystem;

struct Seed {
  const char* name;
  int side, agents, save_at;
  bool paused, details, pd_only, ca_only;
};

// Saves the run at the end of cycle `at`, or paused after the first turn of
// the next one, and stops it there.
class SaveAndStop : public kivra::Frontend {
 public:
  SaveAndStop(kivra::Simulation& sim, const Seed& seed, std::string path)
      : sim_(sim), seed_(seed), path_(std::move(path)) {}
  void cycle_ended(const kivra::Simulation& s) override {
    if (s.cycle != seed_.save_at) return;
    if (seed_.paused) {
      kivra::toggle_pause(sim_);
      return;
    }
    save();
  }
  void wait_ms(unsigned) override {
    if (sim_.place == kivra::RunPlace::paused_between_turns) save();
  }
  std::string failure;

 private:
  void save() {
    failure = kivra::save_checkpoint(sim_, path_, "seed\t3\nsaves\tkivradet.dat\n");
    kivra::request_stop(sim_);
  }
  kivra::Simulation& sim_;
  const Seed& seed_;
  std::string path_;
};

std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_seed(const fs::path& path, char first, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << first << bytes;
}

// The state of a checkpoint file, without its header.
std::string state_of(const std::string& file) {
  const std::size_t build = static_cast<unsigned char>(file[20]) | static_cast<unsigned char>(file[21]) << 8;
  return file.substr(16 + 4 + 2 + build + 8 + 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: checkpoint_seeds FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path scratch = fs::temp_directory_path() / "kivra-checkpoint-seeds";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::create_directories(out);
  const Seed seeds[] = {
      {"between_cycles_small", 4, 7, 3, false, false, false, false},
      {"between_cycles_with_details", 5, 10, 4, false, true, false, false},
      {"paused_in_a_cycle_ca_only_with_details", 6, 14, 3, true, true, false, true},
      {"paused_in_a_cycle_pd_only", 4, 7, 2, true, false, true, false},
  };
  std::string whole_with_details;
  for (const Seed& s : seeds) {
    auto sim = kivra::make_simulation();
    kivra::TSimParams& p = sim->params;
    p.w_width = p.w_height = static_cast<int8_t>(s.side);
    p.ini_n_agents = static_cast<int16_t>(s.agents);
    p.n_cycles = 20;
    p.save_details = s.details;
    p.pd_only = s.pd_only;
    p.ca_only = s.ca_only;
    p.choose_seed = true;
    p.seed = 3;
    sim->run.malthus_limit = s.side * s.side / 2;
    sim->output.dir = scratch.string();
    const fs::path file = scratch / kivra::kCheckpointFileName;
    SaveAndStop saver(*sim, s, file.string());
    sim->frontend = &saver;
    kivra::run_simulation(*sim);
    if (!saver.failure.empty() || !fs::exists(file)) {
      std::fprintf(stderr, "%s: not saved: %s\n", s.name, saver.failure.c_str());
      return 1;
    }
    const std::string bytes = read_file(file);
    write_seed(out / (std::string("whole_") + s.name), '\0', bytes);
    write_seed(out / (std::string("state_") + s.name), '\1', state_of(bytes));
    if (s.details) whole_with_details = bytes;
    fs::remove(file);
  }
  write_seed(out / "whole_cut_short", '\0', whole_with_details.substr(0, whole_with_details.size() / 2));
  std::string other_format = whole_with_details;
  other_format[16] = static_cast<char>(kivra::kCheckpointFormat + 1);
  write_seed(out / "whole_other_format", '\0', other_format);
  fs::remove_all(scratch);
  return 0;
}
