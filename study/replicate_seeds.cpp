/*
 * Finds the seed the study's last run would take, counted in 64 bits, and gives it back only when
 * it exceeds kLargestSeed.
 */
#include "study/replicate_seeds.h"

namespace kivra::study {

std::optional<uint64_t> seed_beyond_range(const Replication& replication, std::size_t points) {
  if (points == 0 || replication.block < 1) return std::nullopt;
  const uint64_t runs_seeded =
      replication.common_seeds ? static_cast<uint64_t>(replication.block)
                               : static_cast<uint64_t>(points) * static_cast<uint64_t>(replication.block);
  // First seed 2147483640 with 10 runs seeded gives 2147483649, which is refused; without common
  // seeds 10 points of block 3 seed 30 runs.
  const uint64_t last = uint64_t{replication.first_seed} + runs_seeded - 1;
  if (last > kLargestSeed) return last;
  return std::nullopt;
}

}  // namespace kivra::study
