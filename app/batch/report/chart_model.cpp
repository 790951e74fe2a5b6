/*
 * Edges of a chart point's band, raw or smoothed, each taken as a mean minus or plus a spread.
 */
#include "app/batch/report/chart_model.h"

namespace kivra::batch {

double band_low(const ChartPoint& p, Band band) {
  // With fewer than two runs the SD and interval are NaN, and so are both edges.
  return band == Band::ci95 ? p.spread.ci_low : p.spread.mean - p.spread.sd;
}

double band_high(const ChartPoint& p, Band band) {
  return band == Band::ci95 ? p.spread.ci_high : p.spread.mean + p.spread.sd;
}

double smoothed_low(const ChartPoint& p) { return p.smoothed_mean - p.smoothed_sd; }

double smoothed_high(const ChartPoint& p) { return p.smoothed_mean + p.smoothed_sd; }

}  // namespace kivra::batch
