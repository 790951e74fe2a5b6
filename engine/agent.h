#pragma once
// One slot of the agent table and the parts it is made of.

#include <cstdint>

namespace kivra {

constexpr int kLoci = 10;
constexpr int kGeneRows = 8;
constexpr int kMemoryEntries = 10;
constexpr int kMemoryDepth = 10;  // games remembered per partner
constexpr int16_t kNoPayoff = -31;  // below every payoff the options accept

// Gene rows in storage order; offspring draws and mutation walk them in this order.
enum GeneRow : int {
  bold_rel = 0,
  bold_str,
  veng_rel,
  veng_str,
  grat_rel,
  grat_str,
  remb_rel,
  remb_str,
};

struct TGeneticCode {
  uint8_t rows[kGeneRows][kLoci];  // each locus 0 or 1
};

// The games with one remembered partner; the partner's id is kept apart
// (TAgent::partner_ids). One cache line each.
struct alignas(64) TMemoryEntry {
  int32_t cycles[kMemoryDepth];   // most recent first; 0 where no game
  int16_t payoffs[kMemoryDepth];  // most recent first; kNoPayoff where no game
};

// The fields that the turns and the statistics read for every agent share the
// first cache line of the slot (slots are aligned to cache lines); the ids of
// the remembered partners with what the agent expects from them fill the
// second, and the memory and the genes themselves follow. A slot is 7 pairs
// of cache lines, so its first two lines come as a pair where the processor
// fetches lines in pairs.
struct alignas(64) TAgent {
  int32_t color_bv;  // also the occupancy mark: 0 free, > 1 live
  float wealth;
  int16_t x, y;
  int16_t age;
  int16_t repro_age;
  int16_t death_age;
  bool reproduced;
  // The trait count of each gene row (0..10), set from the genes together with
  // the colours by compute_colors, which follows every change of the genes.
  uint8_t traits[kGeneRows];
  int32_t id;
  int32_t p1, p2;
  int32_t gp1, gp2, gp3, gp4;
  int32_t n_pd_games;
  int32_t color_rg;
  // The ids of the remembered partners, 0 for an empty entry; memory[k] holds
  // the games with partner_ids[k]. Every expectation and every game looks a
  // partner up among them, so they share one cache line instead of lying one
  // in each entry's line.
  alignas(64) int32_t partner_ids[kMemoryEntries];
  // What the agent expects from each remembered partner, in the same line:
  // the mean of entry k's payoffs rounded half to even, valid where bit k of
  // expectations_known is set (the entry holds a game). It changes only when
  // a game is remembered, which updates it (memory.h); the intentional moves
  // and the trust game read it thousands of times a cycle without touching
  // the entries.
  int16_t expectations[kMemoryEntries];
  uint16_t expectations_known;
  TMemoryEntry memory[kMemoryEntries];
  TGeneticCode genes;
};

inline bool is_live(const TAgent& a) { return a.color_bv > 1; }

}  // namespace kivra
