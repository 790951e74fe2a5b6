#pragma once
// The runs of a study's points: each point owns a block of run indices, one
// per replicate it may run, from the start, so that adding replicates to a
// point (replicates until sure) or points to a study (an extended design)
// never renumbers a run. Point p's replicate r is run p * block + r.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kivra::study {

// The largest seed a run takes: the run summary's r_seed column holds a
// signed 32-bit number.
inline constexpr uint32_t kLargestSeed = 2147483647;

struct Replication {
  uint32_t first_seed = 0;
  // The run indices each point owns: its replicates, or the most replicates
  // it may run when replicates are added until the outcome is sure.
  int block = 1;
  // Common random numbers: replicate r of every point takes the seed
  // first_seed + r, so points differ by their values and not by their seeds.
  // Otherwise every run takes its own seed, first_seed + its index.
  bool common_seeds = false;
};

inline std::size_t run_index(const Replication& replication, std::size_t point, int replicate) {
  return point * static_cast<std::size_t>(replication.block) + static_cast<std::size_t>(replicate);
}

struct RunPlace {
  std::size_t point;
  int replicate;
};
inline RunPlace run_place(const Replication& replication, std::size_t index) {
  const auto block = static_cast<std::size_t>(replication.block);
  return {index / block, static_cast<int>(index % block)};
}

inline uint32_t run_seed(const Replication& replication, std::size_t index) {
  const std::size_t offset = replication.common_seeds ? static_cast<std::size_t>(run_place(replication, index).replicate)
                                                      : index;
  return replication.first_seed + static_cast<uint32_t>(offset);
}

// The seed of the last run of `points` points when it exceeds kLargestSeed:
// the study is refused and the caller says so with a smaller first seed.
// Nothing when every run's seed fits.
std::optional<uint64_t> seed_beyond_range(const Replication& replication, std::size_t points);

}  // namespace kivra::study
