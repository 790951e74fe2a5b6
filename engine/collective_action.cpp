#include "engine/collective_action.h"

#include <array>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/agent_table.h"
#include "engine/kinship.h"
#include "engine/neighbourhood.h"

namespace kivra {

namespace {

// The punishment test draws r = random_int(1000) and punishes when
// rint(r / 50.0) < score. That rounded value never falls as r grows, so for
// each score the test is r < the number of draws whose rounded value lies below
// it; the counts are taken once from the very expression of the test, and each
// becomes the bound on the generator's state under which the draw falls below
// it (RandomSource::bound_below). The score is the onlooker's vengefulness
// count (0..10), doubled towards strangers and distant relatives, so the
// bounds are kept by that count, one table for each factor.
struct PunishmentBounds {
  uint64_t doubled[kLoci + 1] = {};  // towards strangers and distant relatives
  uint64_t single[kLoci + 1] = {};   // towards close relatives
  PunishmentBounds() {
    for (int count = 0; count <= kLoci; ++count) {
      int doubled_draws = 0, single_draws = 0;
      for (int r = 0; r < 1000; ++r) {
        if (std::rint(r / 50.0) < 2 * count) ++doubled_draws;
        if (std::rint(r / 50.0) < count) ++single_draws;
      }
      doubled[count] = RandomSource::bound_below(1000, doubled_draws);
      single[count] = RandomSource::bound_below(1000, single_draws);
    }
  }
};

const PunishmentBounds kPunishmentBounds;

constexpr int kOnlookerRoom = (2 * kMaxReach + 1) * (2 * kMaxReach + 1);
constexpr int kColumn = kMaxSide + 1;  // the distance between two columns of the grid

// The cells of the square of radius R around `centre`, a cell of the grid
// at least R cells from every edge, in the order of neighbourhood(): the
// columns x + R down to x - R, in each the rows y + R down to y - R, the centre
// left out. They lie at fixed distances from the centre in the grid's memory.
// About half the cells of a crowded world are empty, which no branch predictor
// can guess, so every cell is written and only the occupied ones are counted.
template <int R>
int32_t* gather_inside(const int32_t* centre, int32_t* next) {
  for (int a = R; a >= -R; --a)
    for (int b = R; b >= -R; --b) {
      if (a == 0 && b == 0) continue;
      const int32_t o = centre[a * kColumn + b];
      *next = o;
      next += o > 1;
    }
  return next;
}

// Which of four cells of a column, downwards from `last` (the rows y,
// y - 1, y - 2, y - 3 of `last` in row y), hold an agent: bit j for row
// y - j. Compared four at a time where the processor can (every x86-64 can).
inline unsigned occupied_four_down(const int32_t* last) {
#if defined(__SSE2__)
  const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 3));
  const __m128i down = _mm_shuffle_epi32(up, _MM_SHUFFLE(0, 1, 2, 3));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(down, _mm_set1_epi32(1)))));
#else
  unsigned bits = 0;
  for (int j = 0; j < 4; ++j) bits |= unsigned{last[-j] > 1} << j;
  return bits;
#endif
}

// Which cells of the column of 2R + 1 around `middle` hold an agent, in the
// order of neighbourhood(): bit j for row y + R - j. The four-cell reads stay
// within the rows 0..100 around the column, so within the grid.
template <int R>
unsigned occupied_column(const int32_t* middle) {
  static_assert(R >= 1 && R <= 3);
  if constexpr (R == 1) return occupied_four_down(middle + 1) & 7u;
  else if constexpr (R == 2) return occupied_four_down(middle + 2) | occupied_four_down(middle + 1) << 1;
  else return occupied_four_down(middle + 3) | occupied_four_down(middle) << 3;
}

// The square of radius R (1..3) around `centre`, a cell at least R cells from
// every edge, as bits in the order of neighbourhood(): bit c * (2R + 1) + j
// for the cell in column x + R - c and row y + R - j, set where an agent
// stands, the centre (the actor) left out. Only the occupied cells are
// visited then, about half of them in a crowded world, and no branch guesses
// which.
template <int R>
uint64_t occupied_square(const int32_t* centre) {
  constexpr int kSide = 2 * R + 1;
  uint64_t bits = 0;
  for (int c = 0; c < kSide; ++c) bits |= uint64_t{occupied_column<R>(centre + (R - c) * kColumn)} << (c * kSide);
  return bits & ~(uint64_t{1} << (R * kSide + R));
}

// Where the cell of each bit of occupied_square<R> lies from the centre in
// the grid's memory.
template <int R>
constexpr std::array<int, (2 * R + 1) * (2 * R + 1)> kSquareOffsets = [] {
  constexpr int kSide = 2 * R + 1;
  std::array<int, kSide * kSide> offsets{};
  for (int i = 0; i < kSide * kSide; ++i) offsets[i] = (R - i / kSide) * kColumn + (R - i % kSide);
  return offsets;
}();

// Visits the slots of the occupied cells of the square, in the order of
// neighbourhood().
template <int R, class Visit>
void for_each_onlooker_inside(const int32_t* centre, Visit&& visit) {
  for (uint64_t bits = occupied_square<R>(centre); bits != 0; bits &= bits - 1)
    visit(centre[kSquareOffsets<R>[std::countr_zero(bits)]]);
}

// Which cells of the square of radius 2R around a defector's cell hold an
// agent, worked out once for the defection: every onlooker stands within R of
// the defector, so the square of radius R around each onlooker, which its
// metanorms step needs, lies within this one and is cut out of it with a few
// shifts rather than read from the grid again, step after step. The defector
// must stand at least 2R cells from every edge. Column i of the region is
// x + 2R - i, and bit j of it the row y + 2R - j, in the order of
// neighbourhood() as in occupied_square.
template <int R>
class OccupiedRegion {
 public:
  static constexpr int kSide = 4 * R + 1;
  static constexpr int kSquareSide = 2 * R + 1;

  explicit OccupiedRegion(const int32_t* centre) {
    for (int i = 0; i < kSide; ++i) {
      // Four rows at a time downwards from the top of the column; the reads
      // below the region's lowest row reach at most two rows below row 0 of
      // the column, which lie in the grid's previous column, and are masked.
      const int32_t* top = centre + (2 * R - i) * kColumn + 2 * R;
      unsigned bits = 0;
      for (int k = 0; k < kSide; k += 4) bits |= occupied_four_down(top - k) << k;
      columns_[i] = bits & ((1u << kSide) - 1);
    }
  }

  // occupied_square<R> of the cell in column i and row j of the region
  // (i, j in R..3R).
  uint64_t square(int i, int j) const {
    constexpr unsigned kMask = (1u << kSquareSide) - 1;
    uint64_t bits = 0;
    for (int c = 0; c < kSquareSide; ++c)
      bits |= uint64_t{(columns_[i - R + c] >> (j - R)) & kMask} << (c * kSquareSide);
    return bits & ~(uint64_t{1} << (R * kSquareSide + R));
  }

  // The square of the onlooker at bit b of the defector's square.
  uint64_t onlooker_square(int b) const { return square(R + b / kSquareSide, R + b % kSquareSide); }

 private:
  unsigned columns_[kSide];
};

// The same square on a torus, where its columns and rows may wrap: the
// wrapped column of each x + R .. x - R and row of each y + R .. y - R,
// centre at index R, every cell kept (a narrow torus lists some twice).
template <int R>
int32_t* gather_wrapped(const Simulation& sim, const int (&columns)[2 * R + 1], const int (&rows)[2 * R + 1],
                        int32_t* next) {
  for (int a = 0; a <= 2 * R; ++a)
    for (int b = 0; b <= 2 * R; ++b) {
      if (a == R && b == R) continue;
      const int32_t o = sim.world[columns[a]][rows[b]];
      *next = o;
      next += o > 1;
    }
  return next;
}

template <int R>
int32_t* gather_on_torus(const Simulation& sim, int x, int y, int32_t* next) {
  const TSimParams& p = sim.params;
  int columns[2 * R + 1], rows[2 * R + 1];
  for (int k = 0; k <= 2 * R; ++k) {
    columns[k] = along_axis(x + R - k, p.w_width, false);
    rows[k] = along_axis(y + R - k, p.w_height, false);
  }
  return gather_wrapped<R>(sim, columns, rows, next);
}

// Gathers the slots of the agents within the range of vision of an act at the
// actor's cell, in the order of neighbourhood(); an agent on a cell listed
// twice is listed twice. The grid does not change while the norms are
// applied, so the list holds for the whole step.
int gather_onlookers(const Simulation& sim, const TAgent& actor, int32_t (&onlookers)[kOnlookerRoom]) {
  const TSimParams& p = sim.params;
  const int x = actor.x, y = actor.y, r = p.v_vr;
  int32_t* next = onlookers;  // a pointer, which the stores to the list cannot alias
  if (r >= 1 && r <= 4 && x - r >= 1 && x + r <= p.w_width && y - r >= 1 && y + r <= p.w_height) {
    const int32_t* centre = &sim.world[0][0] + x * kColumn + y;
    switch (r) {
      case 1: next = gather_inside<1>(centre, next); break;
      case 2: next = gather_inside<2>(centre, next); break;
      case 3: next = gather_inside<3>(centre, next); break;
      case 4: next = gather_inside<4>(centre, next); break;
    }
    return static_cast<int>(next - onlookers);
  }
  if (!p.flat && r >= 1 && r <= 4) {
    switch (r) {
      case 1: next = gather_on_torus<1>(sim, x, y, next); break;
      case 2: next = gather_on_torus<2>(sim, x, y, next); break;
      case 3: next = gather_on_torus<3>(sim, x, y, next); break;
      case 4: next = gather_on_torus<4>(sim, x, y, next); break;
    }
    return static_cast<int>(next - onlookers);
  }
  for_each_cell_within(p, x, y, r, [&](int cx, int cy) {
    const int32_t o = sim.world[cx][cy];
    *next = o;
    next += o > 1;
  });
  return static_cast<int>(next - onlookers);
}

// On a torus narrower or lower than the range of vision some cells are listed
// twice, and an agent can be among its own onlookers.
bool onlookers_may_repeat(const TSimParams& p) {
  const int span = 2 * p.v_vr + 1;
  return !p.flat && (span > p.w_width || span > p.w_height);
}

// Visits the slots of the onlookers of an act at the actor's cell, in the
// order of neighbourhood(): found as bits for a cell inside the world within
// a range of vision up to 3, gathered into a list otherwise.
template <class Visit>
void for_each_onlooker(const Simulation& sim, const TAgent& actor, Visit&& visit) {
  const TSimParams& p = sim.params;
  const int x = actor.x, y = actor.y, r = p.v_vr;
  if (r >= 1 && r <= 3 && x - r >= 1 && x + r <= p.w_width && y - r >= 1 && y + r <= p.w_height) {
    const int32_t* centre = &sim.world[0][0] + x * kColumn + y;
    switch (r) {
      case 1: return for_each_onlooker_inside<1>(centre, visit);
      case 2: return for_each_onlooker_inside<2>(centre, visit);
      case 3: return for_each_onlooker_inside<3>(centre, visit);
    }
  }
  int32_t onlookers[kOnlookerRoom];
  const int n = gather_onlookers(sim, actor, onlookers);
  for (int k = 0; k < n; ++k) visit(onlookers[k]);
}

// What the punishments of one defection have in common, worked out once for
// it rather than for each of its metanorms steps: the amounts indexed by
// whether a punishment happens (0 where nobody pays; a wealth less 0 is that
// wealth), and whether onlookers may repeat.
struct Enforcement {
  float enforcement[2];
  float punishment[2];
  bool may_repeat;
  explicit Enforcement(const TSimParams& p)
      : enforcement{0.0f, static_cast<float>(p.enf_c)},
        punishment{0.0f, static_cast<float>(p.punishment)},
        may_repeat(onlookers_may_repeat(p)) {}
};

// o punishes t: t pays the punishment, o the cost of enforcing it.
void punish(Simulation& sim, int t, int o) {
  add_to_wealth(sim.agents[t], -sim.params.punishment);
  add_to_wealth(sim.agents[o], -sim.params.enf_c);
}

// The bound on the state under which o's draw makes o punish t.
inline uint64_t punishment_bound(const Simulation& sim, int t, int o) {
  const TAgent& onlooker = sim.agents[o];
  if (!sim.params.recognize_rel) return kPunishmentBounds.doubled[trait_count(onlooker, veng_str)];
  switch (relatedness(sim, t, o)) {
    case close_relatives: return kPunishmentBounds.single[trait_count(onlooker, veng_rel)];
    case distant_relatives: return kPunishmentBounds.doubled[trait_count(onlooker, veng_rel)];
    case strangers: break;
  }
  return kPunishmentBounds.doubled[trait_count(onlooker, veng_str)];
}

}  // namespace

bool punishes(Simulation& sim, int t, int o) { return sim.rng.draw_below(punishment_bound(sim, t, o)); }

void play_collective_action(Simulation& sim, int a) {
  const TSimParams& p = sim.params;
  ++sim.ca_games;
  const int bold = trait_count(sim.agents[a], bold_str);
  if (bold / 10.0 > sim.rng.random_real()) {
    if (p.norms) apply_norms(sim, a);
  } else {
    sim.society_wealth += p.socty_gain;
    add_to_wealth(sim.agents[a], -p.cost_coop);
    ++sim.ca_coop;
  }
}

namespace {

// The metanorms step of a non-punisher whose onlookers are all other agents,
// each met once; for_each_slot(visit) visits their slots in the order of
// neighbourhood(). The draws come from `generator`, the simulation's generator or
// a caller's copy of it.
template <class ForEachSlot>
void metanorms_step_once_each(Simulation& sim, RandomSource& generator, int non_punisher, const Enforcement& e,
                              ForEachSlot&& for_each_slot) {
  // Every onlooker is another agent, met once, so the payments of different
  // agents need no order among them: each onlooker pays its enforcement cost
  // as it decides, and the non-punisher's wealth, kept aside meanwhile, pays
  // each punishment in turn, the same roundings in the same order as above.
  // The coin picks the amounts instead of a branch, which would be guessed
  // wrong as often as the onlookers' vengefulness is middling. Amounts are
  // added as floats, as add_to_wealth says why. The generator works on a
  // copy, which stays in a register through the loop.
  float wealth = sim.agents[non_punisher].wealth;
  RandomSource rng = generator;
  auto decide = [&](TAgent& onlooker, uint64_t bound) {
    const int hit = rng.draw_below(bound) ? 1 : 0;
    onlooker.wealth -= e.enforcement[hit];
    wealth -= e.punishment[hit];
  };
  // Without kinship every onlooker's score is its vengefulness towards
  // strangers, and the loop needs nothing else.
  if (!sim.params.recognize_rel) {
    for_each_slot([&](int o) {
      TAgent& onlooker = sim.agents[o];
      decide(onlooker, kPunishmentBounds.doubled[trait_count(onlooker, veng_str)]);
    });
  } else {
    for_each_slot([&](int o) { decide(sim.agents[o], punishment_bound(sim, non_punisher, o)); });
  }
  generator = rng;
  sim.agents[non_punisher].wealth = wealth;
}

void metanorms_step(Simulation& sim, int non_punisher, const Enforcement& e) {
  if (e.may_repeat) {
    int32_t onlookers[kOnlookerRoom];
    const int n = gather_onlookers(sim, sim.agents[non_punisher], onlookers);
    for (int k = 0; k < n; ++k)
      if (punishes(sim, non_punisher, onlookers[k])) punish(sim, non_punisher, onlookers[k]);
    return;
  }
  metanorms_step_once_each(sim, sim.rng, non_punisher, e,
                           [&](auto&& visit) { for_each_onlooker(sim, sim.agents[non_punisher], visit); });
}

// The norms of a defection at `centre`, a cell at least 2R cells from every
// edge, with onlookers that cannot repeat: the same decisions in the same
// order as the general form below, with what every metanorms step asks of the
// grid and the options settled once for the defection. Each non-punisher
// stands at a known place in the defector's square, so its cell and its
// onlookers follow from the bit it was found at, not from its slot's position
// and the world's edges.
//
// Every draw of the defection, the defector's onlookers' and the metanorms
// steps', comes from one copy of the generator that stays in a register: each
// draw depends on the one before, and a generator kept in the simulation
// would put a store and a load into that chain at every onlooker of the
// defector and at every step's start and end.
template <int R>
void apply_norms_inside(Simulation& sim, int defector, const int32_t* centre, const Enforcement& e) {
  const OccupiedRegion<R> region(centre);
  const bool metanorms = sim.params.metanorms;
  RandomSource rng = sim.rng;
  for (uint64_t bits = region.square(2 * R, 2 * R); bits != 0; bits &= bits - 1) {
    const int b = std::countr_zero(bits);
    const int o = centre[kSquareOffsets<R>[b]];
    if (rng.draw_below(punishment_bound(sim, defector, o))) {
      punish(sim, defector, o);
    } else if (metanorms) {
      const int32_t* at = centre + kSquareOffsets<R>[b];
      metanorms_step_once_each(sim, rng, o, e, [&](auto&& visit) {
        for (uint64_t around = region.onlooker_square(b); around != 0; around &= around - 1)
          visit(at[kSquareOffsets<R>[std::countr_zero(around)]]);
      });
    }
  }
  sim.rng = rng;
}

// Whether the defector stands at least 2r cells from every edge, so that
// apply_norms_inside<r> may play its norms.
bool deep_inside(const TSimParams& p, const TAgent& defector) {
  const int r2 = 2 * p.v_vr, x = defector.x, y = defector.y;
  return x - r2 >= 1 && x + r2 <= p.w_width && y - r2 >= 1 && y + r2 <= p.w_height;
}

}  // namespace

// Kept out of line, so that a profile shows the onlookers' share of a cycle
// apart from the decisions'.
[[gnu::noinline]] void apply_norms(Simulation& sim, int defector) {
  const Enforcement e(sim.params);
  const TSimParams& p = sim.params;
  if (!e.may_repeat && p.v_vr >= 1 && p.v_vr <= 3 && deep_inside(p, sim.agents[defector])) {
    const TAgent& d = sim.agents[defector];
    const int32_t* centre = &sim.world[0][0] + d.x * kColumn + d.y;
    switch (p.v_vr) {
      case 1: return apply_norms_inside<1>(sim, defector, centre, e);
      case 2: return apply_norms_inside<2>(sim, defector, centre, e);
      case 3: return apply_norms_inside<3>(sim, defector, centre, e);
    }
  }
  const bool metanorms = sim.params.metanorms;
  // The grid does not change while the norms are applied, so the onlookers
  // can be visited as they are found, whatever the metanorms steps between.
  for_each_onlooker(sim, sim.agents[defector], [&](int o) {
    if (punishes(sim, defector, o))
      punish(sim, defector, o);
    else if (metanorms)
      metanorms_step(sim, o, e);
  });
}

void apply_metanorms(Simulation& sim, int non_punisher) { metanorms_step(sim, non_punisher, Enforcement(sim.params)); }

void share_society_wealth(Simulation& sim) {
  const int n = sim.run.n_agents;
  const float per_capita = n > 0 ? static_cast<float>(double(sim.society_wealth) / n) : 0.0f;
  sim.society_wealth = 0;
  for_each_live_agent(sim, [&](int s) {
    const int r = sim.rng.random_int(1000);
    TAgent& agent = sim.agents[s];
    agent.wealth = static_cast<float>(double(agent.wealth) + double(per_capita) * (0.95 + r / 10000.0));
  });
}

}  // namespace kivra
