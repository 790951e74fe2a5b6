/*
 * Holds the two RandomSource draws defined outside the class: a normal draw and a clock seed.
 */
#include "engine/random_source.h"

#include <chrono>
#include <cmath>

namespace kivra {

double RandomSource::random_gauss(double mean, double sd) {
  double u, q;
  // Pairs outside the unit disc are drawn again, so one call uses an even number of draws, two or
  // more.
  do {
    u = 2.0 * random_real() - 1.0;
    double v = 2.0 * random_real() - 1.0;
    q = u * u + v * v;
  } while (q >= 1.0);
  return mean + sd * u * std::sqrt(-2.0 * std::log(q) / q);
}

void RandomSource::randomize() {
  using namespace std::chrono;
  auto now = system_clock::now().time_since_epoch();
  // For example, 01:00:00.000 UTC gives 3600000; seeds lie in 0..86399999.
  auto ms_today = duration_cast<milliseconds>(now).count() % (24LL * 60 * 60 * 1000);
  state = static_cast<uint32_t>(ms_today);
}

}  // namespace kivra
