// What a branch on a draw's outcome costs in a chain of draws, in draw
// latencies (bench/draw_latency.h), measured in the same process.
//
// The loop has the shape of the onlookers' loop of the Collective Action
// game: each draw decides whether an onlooker, read from a table of cache
// lines in an order given beforehand (as the grid gives it), punishes the
// defector: the defector pays the punishment, the onlooker the enforcement
// cost. The chance that a draw punishes is the benchmark's argument, in per
// cent. Two ways of acting on the outcome:
//
// - select: the amounts are picked by the 0/1 outcome and always subtracted,
//   as the engine does where it can (no branch depends on the draw);
// - branch: an if on the outcome, one side paying, the other counting the
//   onlooker as spared, as a rule written straightforwardly does.
//
// At 0 % or 100 % the branch is always guessed right; at 50 % it is guessed
// wrong about every other draw. The difference of the branch's ns per draw
// between 50 % and 0 %, divided by the share of mispredicted draws (one half),
// is the cost of one mispredicted branch on a draw; latencies_per_draw at 0 %
// in the select form is the floor of a draw that does the onlookers' work.

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "bench/draw_latency.h"
#include "engine/random_source.h"

namespace {

using kivra::RandomSource;
using namespace kivra::bench;

// What the loop reads and writes of an onlooker, one cache line each, as the
// first line of an agent's slot holds them.
struct alignas(64) Onlooker {
  float wealth = 0.0f;
  int32_t spared = 0;
};

constexpr int kOnlookers = 4545;  // the crowded world's population
// What a decision costs the onlooker and the punished, by whether it punishes.
constexpr float kEnforcement[2] = {0.0f, 3.0f}, kPunishment[2] = {0.0f, 4.0f};
constexpr int kDrawsPerIteration = 1 << 16;

// Onlookers in a fixed order, independent of the draws, as the grid gives
// them: the draws' outcomes are the only thing a branch predictor cannot
// learn.
std::vector<int32_t> visiting_order() {
  std::vector<int32_t> order(kDrawsPerIteration);
  RandomSource dice;
  dice.state = 2026;
  for (int32_t& o : order) o = dice.random_int(kOnlookers);
  return order;
}

enum class Outcome { select, branch };

// The processor time per draw of a benchmark's loops, on its own and in
// draw latencies measured right after them.
void count_per_draw(benchmark::State& state, double cpu_ns, double draws) {
  const double latency = draw_latency_ns();
  state.counters["ns_per_draw"] = cpu_ns / draws;
  state.counters["draw_latency_ns"] = latency;
  state.counters["latencies_per_draw"] = cpu_ns / draws / latency;
}

template <Outcome kHow>
void BM_OnlookerDrawChain(benchmark::State& state) {
  const uint64_t bound = RandomSource::bound_below(100, static_cast<int>(state.range(0)));
  const std::vector<int32_t> order = visiting_order();
  std::vector<Onlooker> onlookers(kOnlookers);
  float defector_wealth = 0.0f;
  RandomSource rng;
  rng.state = 12345;
  const double cpu_start = thread_cpu_ns();
  for (auto _ : state) {
    for (const int32_t o : order) {
      Onlooker& onlooker = onlookers[o];
      const bool hit = rng.draw_below(bound);
      // An opaque use of the state, at no cost, so that the compiler keeps one
      // loop with one chain of draws, as the engine's loop is, instead of
      // splitting it into a loop per wealth and drawing twice.
      asm volatile("" : "+r"(rng.state));
      if constexpr (kHow == Outcome::select) {
        onlooker.wealth -= kEnforcement[hit];
        defector_wealth -= kPunishment[hit];
      } else {
        if (hit) {
          onlooker.wealth -= kEnforcement[1];
          defector_wealth -= kPunishment[1];
        } else {
          ++onlooker.spared;
        }
      }
    }
    benchmark::DoNotOptimize(defector_wealth);
    benchmark::ClobberMemory();
  }
  count_per_draw(state, thread_cpu_ns() - cpu_start, static_cast<double>(rng.draw_count));
}

BENCHMARK(BM_OnlookerDrawChain<Outcome::select>)->Arg(0)->Arg(50)->Iterations(200);
BENCHMARK(BM_OnlookerDrawChain<Outcome::branch>)->Arg(0)->Arg(10)->Arg(30)->Arg(50)->Iterations(200);

// The onlookers come in steps, one per cell whose onlookers judge an act,
// each visited as the set bits of its square (5 x 5 less the centre): the
// loop over a step ends after as many draws as the cell has neighbours. With
// the argument 0 every step has 11 onlookers, and the loop's end is always
// guessed right; with 1 each of the 24 cells is occupied with a chance of
// 45 %, as in the crowded world, and the number of onlookers varies from step
// to step (11 on average). The outcome is acted on by selection.
std::vector<uint32_t> step_squares(bool varying) {
  std::vector<uint32_t> squares(kDrawsPerIteration / 11);
  RandomSource dice;
  dice.state = 2027;
  for (uint32_t& bits : squares) {
    bits = 0;
    if (varying) {
      for (int cell = 0; cell < 24; ++cell) bits |= uint32_t{dice.random_int(100) < 45} << cell;
    } else {
      while (std::popcount(bits) < 11) bits |= 1u << dice.random_int(24);
    }
  }
  return squares;
}

void BM_OnlookerStepChain(benchmark::State& state) {
  const uint64_t bound = RandomSource::bound_below(100, 50);
  const std::vector<uint32_t> squares = step_squares(state.range(0) != 0);
  const std::vector<int32_t> order = visiting_order();
  std::vector<Onlooker> onlookers(kOnlookers);
  RandomSource rng;
  rng.state = 12345;
  const double cpu_start = thread_cpu_ns();
  for (auto _ : state) {
    for (std::size_t k = 0; k < squares.size(); ++k) {
      // The cells of a step's square lie at 24 fixed places of the order.
      const int32_t* cells = &order[(k * 24) % (order.size() - 24)];
      float wealth = 0.0f;
      for (uint32_t bits = squares[k]; bits != 0; bits &= bits - 1) {
        Onlooker& onlooker = onlookers[cells[std::countr_zero(bits)]];
        const bool hit = rng.draw_below(bound);
        onlooker.wealth -= kEnforcement[hit];
        wealth -= kPunishment[hit];
      }
      onlookers[cells[0]].spared += static_cast<int32_t>(wealth);
    }
    benchmark::ClobberMemory();
  }
  const double draws = static_cast<double>(rng.draw_count);
  count_per_draw(state, thread_cpu_ns() - cpu_start, draws);
  state.counters["draws_per_step"] = draws / static_cast<double>(squares.size() * state.iterations());
}
BENCHMARK(BM_OnlookerStepChain)->Arg(0)->Arg(1)->Iterations(200);

}  // namespace
