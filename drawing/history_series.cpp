/*
 * Holds a look for each of the eleven history chart series in draw order and the rules for which
 * series a game setting offers and draws. look_of and sample_value map a series to its table row
 * and to the matching field of a sample. series_layout decides which check boxes show and where
 * two of them move, and series_drawn combines a box's checked state with the games being played.
 * history_dot_x and history_dot_y turn a sample index and a value into the dot's pixels.
 */
#include "drawing/history_series.h"

#include <cmath>

namespace kivra::drawing {

namespace {

using S = HistorySeries;

// The rows must stay in the enum's order, since look_of indexes this table by the enumerator's
// value.
const std::array<SeriesLook, kHistorySeriesCount> kSeries = {{
    {S::DD, "CheckBox9", "DD in PD", 344, 24, 150, 192, 192, 192},
    {S::CC, "CheckBox10", "CC in PD", 344, 8, 150, 255, 255, 255},
    {S::c_in_CA, "CheckBox8", "Coop. in CA", 344, 40, 150, 255, 0, 0},
    {S::r_rel, "CheckBox5", "Remembrance t. rel.", 168, 56, 15, 102, 255, 102},
    {S::g_rel, "CheckBox12", "Gratefulness towards rel.", 168, 40, 15, 204, 153, 238},
    {S::v_rel, "CheckBox3", "Vengefulness towards rel.", 168, 24, 15, 255, 255, 0},
    {S::b_rel, "CheckBox1", "Boldness towards relatives", 168, 8, 15, 0, 255, 255},
    {S::r_str, "CheckBox6", "Remembrance t. str.", 8, 56, 15, 0, 204, 0},
    {S::g_str, "CheckBox11", "Gratefulness t. str.", 8, 40, 15, 255, 0, 255},
    {S::v_str, "CheckBox4", "Vengefulness towards str.", 8, 24, 15, 255, 204, 102},
    {S::b_str, "CheckBox2", "Boldness towards strangers", 8, 8, 15, 51, 153, 255},
}};

}  // namespace

const std::array<SeriesLook, kHistorySeriesCount>& history_series() { return kSeries; }

const SeriesLook& look_of(HistorySeries s) { return kSeries[static_cast<int>(s)]; }

float sample_value(const THistorySample& h, HistorySeries s) {
  switch (s) {
    case S::DD: return h.DD;
    case S::CC: return h.CC;
    case S::c_in_CA: return h.c_in_CA;
    case S::r_rel: return h.r_rel;
    case S::g_rel: return h.g_rel;
    case S::v_rel: return h.v_rel;
    case S::b_rel: return h.b_rel;
    case S::r_str: return h.r_str;
    case S::g_str: return h.g_str;
    case S::v_str: return h.v_str;
    case S::b_str: return h.b_str;
  }
  // Reached only for a value outside the enumerators, which reads as zero.
  return 0.0f;
}

// Example: ca_only and recognize_rel true, pd_only and norms false, gives b_str and c_in_CA shown,
// and every other box, v_str and v_rel included, hidden.
SeriesLayout series_layout(bool ca_only, bool pd_only, bool norms, bool recognize_rel) {
  SeriesLayout l;
  auto show = [&](S s, bool on) { l.shown[static_cast<int>(s)] = on; };
  show(S::b_str, true);
  // Vengefulness matters in the Collective Action game only through the norms.
  show(S::v_str, !(ca_only && !norms));
  for (S s : {S::r_str, S::g_str, S::DD, S::CC}) show(s, !ca_only);
  show(S::c_in_CA, !pd_only);
  for (S s : {S::b_rel, S::r_rel, S::g_rel}) show(s, recognize_rel && !ca_only);
  show(S::v_rel, recognize_rel && (!ca_only || norms));
  // With only the Collective Action game these two take the places of the
  // boxes that this game never offers.
  l.coop_in_ca_top = ca_only ? 8 : 40;
  l.veng_rel_top = ca_only ? 8 : 24;
  return l;
}

SeriesLayout series_layout(const TSimParams& p) { return series_layout(p.ca_only, p.pd_only, p.norms, p.recognize_rel); }

// Beyond a checked box, both remembrance series also need the Prisoner's Dilemma game, while b_str
// is drawn whenever checked, even if its box is hidden.
bool series_drawn(HistorySeries s, bool checked, bool box_shown, const TSimParams& p) {
  if (!checked) return false;
  switch (s) {
    case S::DD:
    case S::CC: return !p.ca_only;
    case S::c_in_CA: return !p.pd_only;
    case S::r_rel:
    case S::r_str: return box_shown && !p.ca_only;
    case S::g_rel:
    case S::v_rel:
    case S::b_rel:
    case S::g_str:
    case S::v_str: return box_shown;
    case S::b_str: return true;
  }
  return false;
}

int history_dot_x(int k) { return 25 + k; }

// Example: a share of 0.5 on scale 150 gives 75, so y is 172; a trait of 0.5 on scale 15 gives
// 7.5, which std::rint by default rounds to the even 8, so y is 239.
int history_dot_y(float value, int scale) {
  return 247 - static_cast<int>(std::rint(static_cast<double>(value) * scale));
}

}  // namespace kivra::drawing
