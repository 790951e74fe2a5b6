#pragma once
// The eleven series of the history chart: their check boxes, captions and
// colours, their scales, which of them the game settings offer, and when a
// series is drawn. Plain data, shared by the history window and by the charts
// that kivra-batch saves, so both draw the same picture.

#include <array>
#include <cstdint>

#include "engine/params.h"
#include "engine/statistics_types.h"

namespace kivra::drawing {

// In the order in which a sample's dots are drawn: later dots lie on top.
enum class HistorySeries { DD, CC, c_in_CA, r_rel, g_rel, v_rel, b_rel, r_str, g_str, v_str, b_str };
constexpr int kHistorySeriesCount = 11;

struct SeriesLook {
  HistorySeries series;
  const char* box_name;  // the check box's object name
  const char* caption;
  int left, top;         // the check box's place in the window (top as when both games are played)
  int scale;             // 150 for the shares (0..1), 15 for the traits (0..10)
  uint8_t red, green, blue;
};

// The series in draw order.
const std::array<SeriesLook, kHistorySeriesCount>& history_series();
const SeriesLook& look_of(HistorySeries s);

float sample_value(const THistorySample& sample, HistorySeries s);

// Which check boxes the game settings offer, and where the two boxes that move go.
struct SeriesLayout {
  std::array<bool, kHistorySeriesCount> shown{};  // indexed by HistorySeries
  int coop_in_ca_top = 40;  // "Coop. in CA": 8 with only the Collective Action game
  int veng_rel_top = 24;    // "Vengefulness towards rel.": 8 with only the Collective Action game
  bool is_shown(HistorySeries s) const { return shown[static_cast<int>(s)]; }
};
SeriesLayout series_layout(bool ca_only, bool pd_only, bool norms, bool recognize_rel);
SeriesLayout series_layout(const TSimParams& p);

// Whether a series' dot is drawn: its box is checked, and shown where the rule
// asks, and the games being played at this moment have the series.
bool series_drawn(HistorySeries s, bool checked, bool box_shown, const TSimParams& p);

// The dot of sample k for value v on a scale: x = 25 + k, y = 247 - (v x scale,
// rounded half to even). The dot covers x..x+1 and y-1..y.
int history_dot_x(int k);
int history_dot_y(float value, int scale);

}  // namespace kivra::drawing
