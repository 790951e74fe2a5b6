#include "engine/one_cycle_table.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/agent_table.h"
#include "engine/number_format.h"
#include "engine/table_file.h"

namespace kivra {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kHeader = "agent;age;wealth;bold_str;bold_rel;veng_str;veng_rel;grat_str;grat_rel;remb_str;remb_rel";
constexpr GeneRow kColumnRows[8] = {bold_str, bold_rel, veng_str, veng_rel, grat_str, grat_rel, remb_str, remb_rel};

}  // namespace

int64_t wealth_in_table(float wealth) {
  const double scaled = double(wealth) * 100000.0;
  // Wealth has no bound; a value past the 64-bit range is written as the
  // nearest one that fits rather than as an arbitrary number.
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  if (scaled >= kLimit) return std::numeric_limits<int64_t>::max();
  if (scaled <= -kLimit) return std::numeric_limits<int64_t>::min();
  return std::llrint(scaled);
}

void write_one_cycle_table(Simulation& sim) {
  const std::string path = table_path(sim.output, kOneCycleTableName);
  TableFile table(create_table(path), path);
  table.put(kHeader);
  table.put(kLineEnd);
  int64_t number = 0;
  for_each_live_agent(sim, [&](int slot) {
    const TAgent& a = sim.agents[slot];
    TableLine line(table.file(), table.path(), ';');
    line.field(format_int(++number));
    line.field(format_int(a.age));
    line.field(format_int(wealth_in_table(a.wealth)));
    for (GeneRow row : kColumnRows) line.field(format_int(trait_count(a, row)));
    table.put(kLineEnd);
  });
  table.close();
}

}  // namespace kivra
