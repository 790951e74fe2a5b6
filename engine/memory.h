#pragma once
// An agent's memory of its partners: the last ten games with each of up to ten
// partners, most recent first.

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/selection.h"
#include "engine/simulation.h"

namespace kivra {

// The owner's entries whose partner is that id, bit k for entry k. Every
// entry is compared, with no branch on where the partner lies: which entry
// holds a partner is as good as random, and a guessed early exit missed
// about half the time. The ids are compared four at a time where the
// processor can (every x86-64 can), each id one bit of the result.
inline unsigned memory_matches(const TAgent& owner, int32_t partner_id) {
  static_assert(kMemoryEntries == 10 && alignof(TAgent) >= 16 && offsetof(TAgent, partner_ids) % 16 == 0);
#if defined(__SSE2__)
  const __m128i key = _mm_set1_epi32(partner_id);
  const __m128i* ids = reinterpret_cast<const __m128i*>(owner.partner_ids);
  auto bits = [&](__m128i four) {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, key))));
  };
  // The last two ids, with two lanes of zeroes after them that no bit is taken from.
  return bits(_mm_load_si128(ids)) | bits(_mm_load_si128(ids + 1)) << 4 | (bits(_mm_loadl_epi64(ids + 2)) & 3u) << 8;
#else
  unsigned matches = 0;
  for (int k = 0; k < kMemoryEntries; ++k) matches |= unsigned{owner.partner_ids[k] == partner_id} << k;
  return matches;
#endif
}

// The index (0..9) of the owner's first entry for that partner id, or -1.
int find_memory(const TAgent& owner, int32_t partner_id);

// What the owner expects from the partner with that id: the expectation of
// its entry, or `otherwise` when it holds no game with it. Chosen by
// selection rather than by branches, which would be guessed wrong as often
// as the partners met before and the strangers alternate.
inline int expectation_of(const TAgent& owner, int32_t partner_id, int otherwise) {
  // The first match, or kMemoryEntries when none: expectations_known has no
  // bit there.
  const int k = std::countr_zero(memory_matches(owner, partner_id) | (1u << kMemoryEntries));
  const bool known = (owner.expectations_known >> k) & 1u;
  return select_if(known, owner.expectations[k < kMemoryEntries ? k : 0], otherwise);
}

// Records one game with the partner in the owner's memory. A new partner takes
// the first empty entry, or else the entry of the partner met least recently.
void remember(Simulation& sim, int owner, int partner, int payoff);

// The payoff the owner expects from the agent standing on (x, y): the mean of
// the remembered payoffs, rounded half to even, or DD for a partner never met.
// It reads the expectation that remember keeps for each entry.
int expected_payoff(const Simulation& sim, int owner, int x, int y);

// The mean of an entry's payoffs rounded half to even, and whether it holds
// any: what the agent expects from that partner.
struct Expectation {
  bool known;
  int16_t value;
};
Expectation entry_expectation(const TMemoryEntry& entry);

// Sets every entry's expectation from its payoffs, for an agent whose memory
// was written field by field (a loaded checkpoint).
void refresh_expectations(TAgent& agent);

}  // namespace kivra
