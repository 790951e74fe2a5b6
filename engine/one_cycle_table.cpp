/*
 * Writes one semicolon-separated line per live agent, with CRLF line ends, under a header of
 * column names. The kColumns table drives both the header and every line: each entry pairs a
 * column description with a function that turns a Row into its text. one_cycle_table_columns
 * derives its descriptions from the same table, so a column is added by adding one entry.
 */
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
constexpr char kSeparator = ';';

// One live agent, numbered from 1 in slot order.
struct Row {
  int64_t number;
  const TAgent& agent;
};

// One function per gene row: the template argument picks the row whose count trait_count returns,
// so each trait column gets its own function pointer.
template <GeneRow R>
std::string trait(const Row& r) {
  return format_int(trait_count(r.agent, R));
}

struct Column {
  TableColumn about;
  std::string (*field)(const Row&);
};

// The columns in file order.
const Column kColumns[] = {
    {{"agent", "F2.2", "Agent number", WrittenAs::integer}, [](const Row& r) { return format_int(r.number); }},
    {{"age", "F2.2", "Age", WrittenAs::integer}, [](const Row& r) { return format_int(r.agent.age); }},
    {{"wealth", "F8.2", "Wealth", WrittenAs::integer},
     [](const Row& r) { return format_int(wealth_in_table(r.agent.wealth)); }},
    {{"bold_str", "F1.2", "Boldness towards strangers", WrittenAs::integer}, trait<bold_str>},
    {{"bold_rel", "F1.2", "Boldness towards relatives", WrittenAs::integer}, trait<bold_rel>},
    {{"veng_str", "F1.2", "Vengefulness towards strangers", WrittenAs::integer}, trait<veng_str>},
    {{"veng_rel", "F1.2", "Vengefulness towards relatives", WrittenAs::integer}, trait<veng_rel>},
    {{"grat_str", "F1.2", "Gratefulness towards strangers", WrittenAs::integer}, trait<grat_str>},
    {{"grat_rel", "F1.2", "Gratefulness towards relatives", WrittenAs::integer}, trait<grat_rel>},
    {{"remb_str", "F1.2", "Remembrance towards strangers", WrittenAs::integer}, trait<remb_str>},
    {{"remb_rel", "F1.2", "Remembrance towards relatives", WrittenAs::integer}, trait<remb_rel>},
};

}  // namespace

const std::vector<TableColumn>& one_cycle_table_columns() {
  // Built from kColumns on the first call; later calls return the same vector.
  static const std::vector<TableColumn> columns = descriptions(kColumns);
  return columns;
}

std::string one_cycle_table_header() {
  std::string header;
  // The separator goes only between names, so the header reads "agent;age;...;remb_rel" followed
  // by the line end.
  for (const Column& c : kColumns) header += (header.empty() ? "" : std::string(1, kSeparator)) + c.about.name;
  return header + kLineEnd;
}

int64_t wealth_in_table(float wealth) {
  // Worked in double; for example, wealth 12.5 gives 1250000.
  const double scaled = double(wealth) * 100000.0;
  // Wealth has no bound; a value past the 64-bit range is written as the
  // nearest one that fits rather than as an arbitrary number.
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  // 2^63 itself is out of range, so >= sends it and anything larger to the maximum; -2^63 equals
  // the minimum.
  if (scaled >= kLimit) return std::numeric_limits<int64_t>::max();
  if (scaled <= -kLimit) return std::numeric_limits<int64_t>::min();
  return std::llrint(scaled);
}

void write_one_cycle_table(Simulation& sim) {
  const std::string path = table_path(sim.output, kOneCycleTableName);
  TableFile table(create_table(path), path);
  table.put(one_cycle_table_header());
  int64_t number = 0;
  // number counts only live agents, so the numbers stay consecutive from 1 even where slots are
  // empty.
  for_each_live_agent(sim, [&](int slot) {
    const Row row{++number, sim.agents[slot]};
    // Each agent gets its own TableLine, which places the separator between fields; the line end
    // is then put through table.
    TableLine line(table.file(), table.path(), kSeparator);
    for (const Column& c : kColumns) line.field(c.field(row));
    table.put(kLineEnd);
  });
  table.close();
}

}  // namespace kivra
