/*
 * Names and types the database columns for each table and for swept settings keys. It also finds
 * names that collide when letter case is ignored. Only summary columns are renamed: a payoff name
 * is tested first, then a name that another table also has. Settings keys are matched, case
 * ignored, against setting_values to recover the file's own spelling.
 */
#include "study/database_columns.h"

#include <strings.h>

#include <algorithm>

#include "engine/params.h"
#include "settings/settings_file.h"
#include "study/key_range.h"

namespace kivra::study {

namespace {

// Compares letters without regard to case, as the database does.
bool same_name(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// Exact, case-sensitive match against the summary's own spelling of the payoff names.
bool is_payoff(const char* name) {
  static const char* const kPayoffs[] = {"DC", "CC", "DD", "CD"};
  return std::any_of(std::begin(kPayoffs), std::end(kPayoffs),
                     [&](const char* p) { return std::string_view(name) == p; });
}

// Whether a summary column's name is one that the tables joined to the runs also use.
bool used_by_the_other_tables(const char* name) {
  // Example: av_wealt is also in the detailed table, so the summary's column becomes
  // summary_av_wealt.
  for (const TableShape* other : {&detailed_table_shape(), &one_cycle_table_shape()})
    for (const TableColumn& c : other->columns)
      if (same_name(name, c.name)) return true;
  return false;
}

}  // namespace

std::vector<DatabaseColumn> database_columns(const TableShape& table) {
  // The summary is recognised by address, so only the very object run_summary_shape() returns
  // counts as the summary; a copy of it does not.
  const bool summary = &table == &run_summary_shape();
  std::vector<DatabaseColumn> columns;
  for (const TableColumn& c : table.columns) {
    std::string name = c.name;
    if (summary && is_payoff(c.name))
      name = "payoff_" + name;
    else if (summary && used_by_the_other_tables(c.name))
      name = "summary_" + name;
    // Columns written as integers become INTEGER; all others become REAL.
    columns.push_back({name, c.written_as == WrittenAs::integer ? "INTEGER" : "REAL"});
  }
  return columns;
}

DatabaseColumn key_column(const std::string& key) {
  const std::size_t dot = key.find('.');
  // A key without a dot becomes a section with an empty name.
  std::string section = key.substr(0, dot), name = dot == std::string::npos ? "" : key.substr(dot + 1);
  std::string why;
  const std::optional<SweptKey> known = swept_key(section, name, why);
  if (!known) {
    std::string plain = key;
    std::replace(plain.begin(), plain.end(), '.', '_');
    return {plain, "TEXT"};
  }
  // The file's own spelling of the section and the key.
  for (const SettingValue& v : setting_values(TSimParams()))
    if (same_name(v.section, section.c_str()) && same_name(v.key, name.c_str())) {
      section = v.section;
      name = v.key;
    }
  return {section + "_" + name, known->kind == KeyKind::real ? "REAL" : "INTEGER"};
}

std::optional<std::string> same_names(const std::vector<std::string>& names) {
  // Each name is compared with all earlier ones, so the pair reported is the one whose second name
  // comes first.
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (same_name(names[j], names[i].c_str())) return "'" + names[j] + "' and '" + names[i] + "'";
  return std::nullopt;
}

}  // namespace kivra::study
