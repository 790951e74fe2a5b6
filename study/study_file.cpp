/*
 * Reads a study file's INI-style text into a StudyFile, writes one back as text, and checks its
 * values against a settings file. StudyReader walks the lines section by section, keeping the
 * first failure as its refusal text and recording the lines of keys that later cross-checks need.
 * After the last line it refuses combinations no single line shows, such as cycles given twice or
 * until_ci without max_replicates. Sweeps are comma lists or FROM..TO step STEP, expanded with
 * scaled integers so real steps do not drift. runnable_study, study_values_refusal and
 * combinations_refusal turn a read study into the runner's form and probe its values.
 */
#include "study/study_file.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>

#include "settings/ini_file.h"
#include "settings/ini_lines.h"
#include "settings/number_text.h"
#include "settings/settings_file.h"
#include "study/design_points.h"
#include "study/key_range.h"
#include "study/replicate_seeds.h"
#include "study/settings_probe.h"

namespace kivra::study {

namespace {

// A study is a few dozen lines; anything this large is no study file.
constexpr std::uintmax_t kLargestStudyFile = std::uintmax_t{1} << 20;

constexpr const char* kYes = "yes";
constexpr const char* kNo = "no";

bool same_name(std::string_view a, std::string_view b) {
  // Sizes are compared first, so strncasecmp reads only bytes that both views hold; neither view
  // needs to end in a null.
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool same_key(const std::string& s1, const std::string& k1, const std::string& s2, const std::string& k2) {
  return same_name(s1, s2) && same_name(k1, k2);
}

// Only spaces and tabs are trimmed; any other character stays part of the value.
std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Builds a refusal's prefix, "FILE: line N: KEY: ", leaving out the line part when line is 0 or
// below and the key part when the key is empty.
std::string where(const std::string& file, int line, std::string_view key) {
  std::string text = file + ": ";
  if (line > 0) text += "line " + std::to_string(line) + ": ";
  if (!key.empty()) text += std::string(key) + ": ";
  return text;
}

// A whole number written in decimal, no sign, within [low, high].
template <typename T>
std::optional<T> count_in(const std::string& text, T low, T high, std::string& why) {
  T value{};
  const char* b = text.data();
  const char* e = b + text.size();
  const auto r = std::from_chars(b, e, value, 10);
  // Signs are refused here, since from_chars accepts a leading '-' for a signed T. r.ptr != e
  // catches trailing text such as "12x", and an empty text is refused outright.
  if (text.empty() || text[0] == '-' || text[0] == '+' || r.ptr != e || r.ec == std::errc::invalid_argument) {
    why = "'" + text + "' is not a whole number";
    return std::nullopt;
  }
  // The out-of-range test comes first, so an unset value is never compared; example: "0" with low
  // 1 is refused as "0 is not in 1 to ...".
  if (r.ec == std::errc::result_out_of_range || value < low || value > high) {
    why = text + " is not in " + std::to_string(low) + " to " + std::to_string(high);
    return std::nullopt;
  }
  return value;
}

// "SECTION.KEY" into its parts; false when there is no dot between two names.
bool split_key_name(std::string_view name, std::string& section, std::string& key) {
  const std::size_t dot = name.find('.');
  // Only the first dot splits, so "a.b.c" gives section "a" and key "b.c"; a dot at either end is
  // refused.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  section = std::string(name.substr(0, dot));
  key = std::string(name.substr(dot + 1));
  return true;
}

// A real as an arithmetic list writes it, as a whole number of 10^-decimals.
struct Scaled {
  long long units = 0;
  int decimals = 0;
};

// Example: "-0.15" gives units -15 and decimals 2, and "2" gives units 2 and decimals 0; "3." and
// ".5" are refused because one side of the point is empty.
std::optional<Scaled> scaled_decimal(std::string_view text) {
  Scaled s;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view part = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && part.empty())) return std::nullopt;
  if (part.size() > 9) return std::nullopt;  // finer than any rate the engine keeps apart
  const auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // With at most 9 digits on each side, units hold at most 18 digits, which a long long keeps.
  if (!digits(whole) || !digits(part) || whole.size() > 9) return std::nullopt;
  for (char c : whole) s.units = s.units * 10 + (c - '0');
  for (char c : part) s.units = s.units * 10 + (c - '0');
  s.decimals = static_cast<int>(part.size());
  if (negative) s.units = -s.units;
  return s;
}

// Appends zeros until s reaches the shared scale. stepped_values passes the largest of the three
// scales, so the loop never has to drop digits, and the result stays within 18 digits.
long long with_decimals(const Scaled& s, int decimals) {
  long long units = s.units;
  for (int i = s.decimals; i < decimals; ++i) units *= 10;
  return units;
}

// Units of 10^-decimals as the shortest decimal text: "0.15", "2".
std::string decimal_text(long long units, int decimals) {
  const bool negative = units < 0;
  std::string digits = std::to_string(negative ? -units : units);
  if (decimals > 0) {
    // Pads so at least one digit stands before the point: units 5 at 2 decimals becomes "005",
    // then "0.05".
    if (digits.size() <= static_cast<std::size_t>(decimals))
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return negative && digits != "0" ? "-" + digits : digits;
}

// "FROM..TO step STEP" into its three texts.
std::optional<ArithmeticList> split_steps(std::string_view text) {
  // Example: "0.1..0.5 step 0.1" gives from "0.1", to "0.5" and step "0.1". TO ends at the first
  // blank, and what follows must begin with "step".
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) return std::nullopt;
  ArithmeticList list;
  list.from = trimmed(text.substr(0, dots));
  std::string rest = trimmed(text.substr(dots + 2));
  const std::size_t blank = rest.find_first_of(" \t");
  if (blank == std::string::npos) return std::nullopt;
  list.to = rest.substr(0, blank);
  rest = trimmed(std::string_view(rest).substr(blank));
  if (rest.rfind("step", 0) != 0) return std::nullopt;
  list.step = trimmed(std::string_view(rest).substr(4));
  if (list.step.empty() || list.step.size() == rest.size() - 4) return std::nullopt;  // "step" glued to STEP
  return list;
}

// The values of an arithmetic list for a key of `kind`, or why there are none.
std::optional<std::vector<std::string>> stepped_values(const ArithmeticList& list, KeyKind kind, std::string& why) {
  std::optional<Scaled> from, to, step;
  if (kind == KeyKind::real) {
    from = scaled_decimal(list.from), to = scaled_decimal(list.to), step = scaled_decimal(list.step);
  } else {
    const auto whole = [](const std::string& t) -> std::optional<Scaled> {
      // Integer keys parse at scale 0 through to_integer, so a value with a point fails here.
      if (const std::optional<long long> v = to_integer(t)) return Scaled{*v, 0};
      return std::nullopt;
    };
    from = whole(list.from), to = whole(list.to), step = whole(list.step);
  }
  if (!from || !to || !step) {
    why = "'" + list.from + ".." + list.to + " step " + list.step + "' needs " +
          (kind == KeyKind::real ? "decimal numbers with a point (at most 9 digits after it)" : "integers");
    return std::nullopt;
  }
  // All three values are brought to the finest scale so the list is built in integers. Example:
  // 0.1..0.5 step 0.05 uses 2 decimals, with a = 10, b = 50, d = 5 and count 9.
  const int decimals = std::max({from->decimals, to->decimals, step->decimals});
  const long long a = with_decimals(*from, decimals), b = with_decimals(*to, decimals),
                  d = with_decimals(*step, decimals);
  // The step is tested after scaling, so "0", "0.0" and negative steps are all refused.
  if (d <= 0) {
    why = "the step must be above 0, not " + list.step;
    return std::nullopt;
  }
  if (a > b) {
    why = "the list runs from " + list.from + " up to " + list.to + ": the first value must not be above the last";
    return std::nullopt;
  }
  // Integer division drops a last step that would pass TO: 1..10 step 4 gives 1, 5 and 9. With a
  // <= b and d > 0, count is at least 1.
  const long long count = (b - a) / d + 1;
  if (static_cast<unsigned long long>(count) > kMostSweptValues) {
    why = "the list has " + std::to_string(count) + " values, more than " + std::to_string(kMostSweptValues);
    return std::nullopt;
  }
  std::vector<std::string> values;
  for (long long i = 0; i < count; ++i) values.push_back(decimal_text(a + i * d, decimals));
  return values;
}

// Whether two values of one key give the same model ("12" and "012").
bool same_value(KeyKind kind, const std::string& a, const std::string& b) {
  if (kind == KeyKind::real) {
    // Values that do not parse are compared as exact text.
    const std::optional<double> x = to_real(a, '.'), y = to_real(b, '.');
    return x && y ? *x == *y : a == b;
  }
  const std::optional<long long> x = to_integer(a), y = to_integer(b);
  return x && y ? *x == *y : a == b;
}

// A value of a key that the settings file can store as written; for the
// mutation rate, a real number written with a point, as the plan records it.
std::optional<std::string> value_refusal(const SweptKey& key, const std::string& value) {
  // The settings file's own check comes first. A real key must also parse with '.' as its
  // separator, whatever separator the tables use.
  if (std::optional<std::string> why = setting_value_refusal(key.section, key.key, value)) return why;
  if (key.kind == KeyKind::real && !to_real(value, '.'))
    return key.name() + " takes a real number (with a point), not '" + value + "'";
  return std::nullopt;
}

class StudyReader {
 public:
  explicit StudyReader(std::string file) : file_(std::move(file)) {}

  ReadStudy read(std::string_view text);

 private:
  // Stores the located reason and returns false, so a reader method can return refuse(...)
  // directly; read() then hands refusal_ back.
  bool refuse(int line, std::string_view key, const std::string& why) {
    refusal_ = where(file_, line, key) + why;
    return false;
  }
  bool read_study_key(const IniLine& l);
  bool read_setting(const IniLine& l, std::vector<StudySetting>& into, const char* section_name);
  bool read_sweep(const IniLine& l);
  bool read_range(const IniLine& l);
  // The line of a key already given in [set] or [sweep], or 0.
  int set_or_swept_on(const std::string& section, const std::string& key) const;

  std::string file_;
  std::string refusal_;
  StudyFile study_;
  // The lines of [study]'s keys, by name, to refuse one given twice.
  std::vector<std::pair<std::string, int>> study_keys_;
  int settings_line_ = 0;  // of `settings = FILE`
  int embedded_line_ = 0;  // of the [settings] header
  // A line of 0 means the key was not given. read() compares these after the last line to refuse
  // conflicting keys and names the later of the two lines.
  int cycles_line_ = 0;
  int design_line_ = 0;
  int until_ci_line_ = 0;
  int max_replicates_line_ = 0;
  int replicates_line_ = 0;
};

// Searches sets, sweeps and ranges in that order, without regard to case, and returns the first
// match's line; embedded [settings] keys are not searched.
int StudyReader::set_or_swept_on(const std::string& section, const std::string& key) const {
  for (const StudySetting& s : study_.sets)
    if (same_key(s.section, s.key, section, key)) return s.line;
  for (const StudySweep& s : study_.sweeps)
    if (same_key(s.section, s.key, section, key)) return s.line;
  for (const StudyRange& r : study_.ranges)
    if (same_key(r.range.key.section, r.range.key.key, section, key)) return r.line;
  return 0;
}

bool StudyReader::read_range(const IniLine& l) {
  const std::string name(l.name);
  std::string section, key;
  if (!split_key_name(name, section, key))
    return refuse(l.number, name, "keys of [range] are SECTION.KEY, such as pd.DC");
  // The range parser takes a whole "NAME=VALUE" text, so the line is joined back together before
  // parsing.
  const ParsedRange parsed = parse_key_range(name + "=" + std::string(l.value));
  if (!parsed.range) return refuse(l.number, name, parsed.refusal);
  study_.ranges.push_back({*parsed.range, l.number});
  return true;
}

bool StudyReader::read_study_key(const IniLine& l) {
  const std::string name(l.name), value(l.value);
  // Names are compared without regard to case, so "Cycles" after "cycles" is refused as given
  // twice; a name is recorded before its value is checked.
  for (const auto& [given, line] : study_keys_)
    if (same_name(given, name)) return refuse(l.number, name, "given twice (first on line " + std::to_string(line) + ")");
  study_keys_.emplace_back(name, l.number);
  std::string why;
  const auto lowered = [&](const char* known) { return same_name(name, known); };
  if (lowered("name")) {
    study_.name = value;
  } else if (lowered("settings")) {
    if (value.empty()) return refuse(l.number, name, "names no settings file");
    study_.settings_file = value;
    settings_line_ = l.number;
  } else if (lowered("replicates")) {
    const auto n = count_in<int>(value, 1, kMostReplicates, why);
    if (!n) return refuse(l.number, name, why);
    study_.replicates = *n;
    replicates_line_ = l.number;
  } else if (lowered("first_seed")) {
    const auto n = count_in<uint32_t>(value, 0, kLargestSeed, why);
    if (!n) return refuse(l.number, name, why + " (the summary's r_seed column holds at most 2147483647)");
    study_.first_seed = *n;
  } else if (lowered("cycles")) {
    // cycles may be 0, while checkpoint_every below needs at least 1.
    const auto n = count_in<int32_t>(value, 0, std::numeric_limits<int32_t>::max(), why);
    if (!n) return refuse(l.number, name, why);
    study_.cycles = *n;
    cycles_line_ = l.number;
  } else if (lowered("checkpoint_every")) {
    const auto n = count_in<int32_t>(value, 1, std::numeric_limits<int32_t>::max(), why);
    if (!n) return refuse(l.number, name, why);
    study_.checkpoint_every = *n;
  } else if (lowered("charts")) {
    // Only lower-case "yes" and "no" are taken, by plain string equality, unlike the key names.
    if (value != kYes && value != kNo) return refuse(l.number, name, "is yes or no, not '" + value + "'");
    study_.charts = value == kYes;
  } else if (lowered("design")) {
    const ParsedDesign design = parse_design(value);
    if (!design.design) return refuse(l.number, name, design.refusal);
    study_.design = *design.design;
    design_line_ = l.number;
  } else if (lowered("common_seeds")) {
    if (value != kYes && value != kNo) return refuse(l.number, name, "is yes or no, not '" + value + "'");
    study_.common_seeds = value == kYes;
  } else if (lowered("until_ci")) {
    // until_ci and max_replicates share one rule, created by whichever line comes first.
    // read_max_replicates checks against rule.round_size as it stands when its line is read.
    UntilSure& rule = study_.until_sure ? *study_.until_sure : study_.until_sure.emplace();
    if (std::string bad = read_until_ci(value, rule); !bad.empty()) return refuse(l.number, name, bad);
    until_ci_line_ = l.number;
  } else if (lowered("max_replicates")) {
    UntilSure& rule = study_.until_sure ? *study_.until_sure : study_.until_sure.emplace();
    if (std::string bad = read_max_replicates(value, rule); !bad.empty()) return refuse(l.number, name, bad);
    max_replicates_line_ = l.number;
  } else if (lowered("pictures")) {
    const auto n = count_in<int>(value, 1, kMostPictures, why);
    if (!n) return refuse(l.number, name, why);
    study_.pictures = *n;
  } else {
    return refuse(l.number, name,
                  "is not a key of [study] (name, settings, design, replicates, until_ci, max_replicates, first_seed, "
                  "common_seeds, cycles, checkpoint_every, charts, pictures)");
  }
  return true;
}

bool StudyReader::read_setting(const IniLine& l, std::vector<StudySetting>& into, const char* section_name) {
  const std::string name(l.name), value(l.value);
  StudySetting s;
  s.value = value;
  s.line = l.number;
  if (!split_key_name(name, s.section, s.key))
    return refuse(l.number, name, std::string("keys of [") + section_name + "] are SECTION.KEY, such as pd.DC");
  // Checks run from shape to name to value. A duplicate is looked for only within `into`; read()
  // checks [set] keys against sweeps and ranges before calling this.
  if (!is_settings_key(s.section, s.key)) return refuse(l.number, name, "is not a key of the settings file");
  if (std::optional<std::string> why = setting_value_refusal(s.section, s.key, value))
    return refuse(l.number, name, *why);
  for (const StudySetting& before : into)
    if (same_key(before.section, before.key, s.section, s.key))
      return refuse(l.number, name, "given twice (first on line " + std::to_string(before.line) + ")");
  into.push_back(s);
  return true;
}

bool StudyReader::read_sweep(const IniLine& l) {
  const std::string name(l.name);
  std::string section, key;
  if (!split_key_name(name, section, key))
    return refuse(l.number, name, "keys of [sweep] are SECTION.KEY, such as pd.DC");
  // The study:: qualifier reaches the free read_sweep rather than this member of the same name.
  ReadSweep read = study::read_sweep(section, key, std::string(l.value));
  if (!read.sweep) return refuse(l.number, name, read.refusal);
  read.sweep->line = l.number;
  study_.sweeps.push_back(std::move(*read.sweep));
  return true;
}

ReadStudy StudyReader::read(std::string_view text) {
  // section holds the last header seen. [settings] may open more than once, adding to the same
  // embedded list, and its first header's line is kept.
  enum class Section { none, study, set, sweep, range, settings } section = Section::none;
  for (const IniLine& l : ini_lines(text)) {
    if (l.kind == IniLine::header) {
      // A header that never closes ends the read here and goes back directly rather than through
      // refusal_.
      if (!l.named) return {std::nullopt, where(file_, l.number, "") + "'" + std::string(l.text) +
                                              "' opens a section that is never closed with ']'"};
      const std::string_view s = l.section;
      if (same_name(s, "study")) {
        section = Section::study;
      } else if (same_name(s, "set")) {
        section = Section::set;
      } else if (same_name(s, "sweep")) {
        section = Section::sweep;
      } else if (same_name(s, "range")) {
        section = Section::range;
      } else if (same_name(s, "settings")) {
        section = Section::settings;
        if (!study_.embedded_settings) study_.embedded_settings.emplace();
        if (!embedded_line_) embedded_line_ = l.number;
      } else {
        return {std::nullopt, where(file_, l.number, "") + "[" + std::string(s) +
                                  "] is not a section of a study file ([study], [set], [sweep], [range], [settings])"};
      }
      continue;
    }
    if (l.kind == IniLine::other)
      return {std::nullopt, where(file_, l.number, "") + "'" + std::string(l.text) +
                                "' is no KEY = VALUE line, no [section] and no comment"};
    bool ok = true;
    switch (section) {
      case Section::none:
        return {std::nullopt,
                where(file_, l.number, l.name) + "stands before the first [section]; put it under [study]"};
      case Section::study:
        ok = read_study_key(l);
        break;
      case Section::set: {
        std::string s, k;
        // Only a well-formed name is checked for a clash here; a malformed one goes on to
        // read_setting, which refuses it with the format message.
        if (split_key_name(l.name, s, k))
          if (const int line = set_or_swept_on(s, k))
            return {std::nullopt, where(file_, l.number, l.name) + "given twice (first on line " +
                                      std::to_string(line) + ")"};
        ok = read_setting(l, study_.sets, "set");
        break;
      }
      case Section::sweep: {
        std::string s, k;
        if (split_key_name(l.name, s, k))
          if (const int line = set_or_swept_on(s, k))
            return {std::nullopt, where(file_, l.number, l.name) + "given twice (first on line " +
                                      std::to_string(line) + "); a key is set or swept, not both"};
        ok = read_sweep(l);
        break;
      }
      case Section::range: {
        std::string s, k;
        if (split_key_name(l.name, s, k))
          if (const int line = set_or_swept_on(s, k))
            return {std::nullopt, where(file_, l.number, l.name) + "given twice (first on line " +
                                      std::to_string(line) + "); a key is set, swept or drawn, one of them"};
        ok = read_range(l);
        break;
      }
      case Section::settings:
        ok = read_setting(l, *study_.embedded_settings, "settings");
        break;
    }
    if (!ok) return {std::nullopt, refusal_};
  }
  // Cross-checks that need the whole file. Each names the later of the two lines, so the message
  // points where the conflict became visible.
  if (settings_line_ && embedded_line_)
    return {std::nullopt, where(file_, std::max(settings_line_, embedded_line_), "settings") +
                              "the study names a settings file (line " + std::to_string(settings_line_) +
                              ") and embeds settings (line " + std::to_string(embedded_line_) + "); give one"};
  if (cycles_line_)
    for (const StudySetting& s : study_.sets)
      if (same_key(s.section, s.key, "general", "n_cycles"))
        return {std::nullopt, where(file_, std::max(s.line, cycles_line_), "cycles") +
                                  "cycles and general.n_cycles both set the number of cycles; give one"};
  if (cycles_line_)
    for (const StudySweep& s : study_.sweeps)
      if (same_key(s.section, s.key, "general", "n_cycles"))
        return {std::nullopt, where(file_, std::max(s.line, cycles_line_), "cycles") +
                                  "cycles and the swept general.n_cycles both set the number of cycles; give one"};
  // Any design but grid draws its points: it needs [range] keys and takes no [sweep], while a grid
  // takes no [range].
  const bool sampled = study_.design.kind != DesignKind::grid;
  if (sampled && study_.ranges.empty())
    return {std::nullopt, where(file_, design_line_, "design") + design_text(study_.design) +
                              " draws its points over ranges: give each key it varies under [range]"};
  if (!sampled && !study_.ranges.empty())
    return {std::nullopt, where(file_, study_.ranges[0].line, "") +
                              "[range] gives the keys of a sampled design: give design = latin-hypercube:N, "
                              "sobol:N or sensitivity:N under [study], or list a grid's values under [sweep]"};
  if (sampled && !study_.sweeps.empty())
    return {std::nullopt, where(file_, study_.sweeps[0].line, "") + "[sweep] lists the values of a grid, and " +
                              design_text(study_.design) + " draws its points; give the key a [range] instead"};
  for (const StudyRange& r : study_.ranges)
    if (cycles_line_ && same_key(r.range.key.section, r.range.key.key, "general", "n_cycles"))
      return {std::nullopt, where(file_, std::max(r.line, cycles_line_), "cycles") +
                                "cycles and the drawn general.n_cycles both set the number of cycles; give one"};
  if (until_ci_line_ && !max_replicates_line_)
    return {std::nullopt, where(file_, until_ci_line_, "until_ci") +
                              "needs max_replicates, the most replicates a point may run"};
  if (max_replicates_line_ && !until_ci_line_)
    return {std::nullopt, where(file_, max_replicates_line_, "max_replicates") +
                              "is the most replicates until_ci runs of a point; give until_ci too"};
  if (until_ci_line_ && replicates_line_)
    return {std::nullopt, where(file_, std::max(until_ci_line_, replicates_line_), "until_ci") +
                              "replicates gives every point the same replicates, and until_ci adds them until "
                              "sure; give one"};
  // runs() caps its product at kMostSweptValues + 1, so a huge product shows as too many runs
  // instead of overflowing.
  if (const std::size_t runs = study_.runs(); runs > kMostSweptValues)
    return {std::nullopt, file_ + ": the sweeps times the replicates make more than " +
                              std::to_string(kMostSweptValues) + " runs"};
  // The check is skipped when no first_seed is given. Otherwise seed_beyond_range gets the first
  // seed, the block and common_seeds, with runs() / block() as the count.
  if (study_.first_seed &&
      seed_beyond_range({*study_.first_seed, study_.block(), study_.common_seeds}, study_.runs() / study_.block()))
    return {std::nullopt, where(file_, 0, "first_seed") + "the last of the " + std::to_string(study_.runs()) +
                              " runs would take a seed above " + std::to_string(kLargestSeed) +
                              ", the largest the summary's r_seed column holds"};
  // study_ is moved out here, so each StudyReader serves one read, as read_study_text uses it.
  return {std::move(study_), ""};
}

void put_setting(std::string& text, const StudySetting& s) {
  text += s.section + "." + s.key + " = " + s.value + "\n";
}

// A value as one line: a line end in a name typed in a dialog would start a
// line of its own.
std::string one_line(std::string text) {
  // Control characters and DEL become spaces and the ends are trimmed, so a written name cannot
  // break into a second line.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return trimmed(text);
}

}  // namespace

// A value containing ".." is read as an arithmetic list, and anything else as a comma list.
// Example: "4, 8 ,12" gives 4, 8 and 12, while "4,,8" or a trailing comma is refused as an empty
// value.
ReadSweep read_sweep(const std::string& section, const std::string& key, const std::string& value) {
  const auto refuse = [](const std::string& why) { return ReadSweep{std::nullopt, why}; };
  StudySweep w;
  w.section = section;
  w.key = key;
  std::string why;
  const std::optional<SweptKey> swept = swept_key(section, key, why);
  if (!swept) return refuse(why);
  if (value.empty()) return refuse("an empty list: give the values, such as 4,8,12 or 2..12 step 2");
  if (value.find("..") != std::string::npos) {
    w.steps = split_steps(value);
    if (!w.steps) return refuse("'" + value + "' is neither a list (4,8,12) nor FROM..TO step STEP");
    std::optional<std::vector<std::string>> values = stepped_values(*w.steps, swept->kind, why);
    if (!values) return refuse(why);
    w.values = std::move(*values);
  } else {
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = value.find(',', start);
      // When comma is npos, comma - start wraps to a huge length, which substr takes as the rest
      // of the text.
      w.values.push_back(trimmed(std::string_view(value).substr(start, comma - start)));
      if (w.values.back().empty()) return refuse("an empty value in the list '" + value + "'");
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  for (std::size_t i = 0; i < w.values.size(); ++i) {
    if (std::optional<std::string> refused = value_refusal(*swept, w.values[i])) return refuse(*refused);
    // Two values of one model would be two levels of the key in the report.
    for (std::size_t j = 0; j < i && w.values.size() <= 10000; ++j)
      if (same_value(swept->kind, w.values[j], w.values[i]))
        return refuse(w.values[j] + " and " + w.values[i] + " are the same value; give each once");
  }
  return {std::move(w), ""};
}

std::size_t StudyFile::runs() const {
  std::size_t runs = static_cast<std::size_t>(block());
  // Each product is capped at kMostSweptValues + 1 after every step, so it only has to show the
  // limit was passed, not hold the true count. A sampled design multiplies the block by its point
  // count for the number of ranges.
  if (design.kind != DesignKind::grid) return std::min(runs * sampled_point_count(design, ranges.size()), kMostSweptValues + 1);
  for (const StudySweep& s : sweeps) runs = std::min(runs * s.values.size(), kMostSweptValues + 1);
  return runs;
}

ReadStudy read_study_text(std::string_view text, const std::string& file_name) {
  // A null byte marks binary input and is refused before any line is read.
  if (text.find('\0') != std::string_view::npos) return {std::nullopt, file_name + ": not a text file"};
  return StudyReader(file_name).read(text);
}

ReadStudy read_study_file(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Any error from status reads as a missing file.
  if (ec || !std::filesystem::exists(status)) return {std::nullopt, name + ": there is no such file"};
  if (!std::filesystem::is_regular_file(status)) return {std::nullopt, name + ": not a file"};
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The size is checked before reading, so nothing above kLargestStudyFile (1 MiB) is loaded.
  if (ec || size > kLargestStudyFile) return {std::nullopt, name + ": too large to be a study file"};
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end sets eofbit, which makes good() false, so only a stop short of the end
  // counts as a read failure.
  if (!in.good() && !in.eof()) return {std::nullopt, name + ": cannot be read"};
  return read_study_text(text, name);
}

std::string study_text(const StudyFile& study) {
  // Keys are written in a fixed order. A grid design is left unwritten, replicates is written only
  // when there is no until_sure rule, and charts is written every time.
  std::string t = "[study]\n";
  if (!one_line(study.name).empty()) t += "name = " + one_line(study.name) + "\n";
  if (study.settings_file) t += "settings = " + one_line(*study.settings_file) + "\n";
  if (study.design.kind != DesignKind::grid) t += "design = " + design_text(study.design) + "\n";
  if (study.until_sure) {
    t += "until_ci = " + until_ci_text(*study.until_sure) + "\n";
    // until_ci and max_replicates are written together, since the reader refuses either one alone.
    t += "max_replicates = " + std::to_string(study.until_sure->max_replicates) + "\n";
  } else {
    t += "replicates = " + std::to_string(study.replicates) + "\n";
  }
  if (study.first_seed) t += "first_seed = " + std::to_string(*study.first_seed) + "\n";
  if (study.common_seeds) t += std::string("common_seeds = ") + kYes + "\n";
  if (study.cycles) t += "cycles = " + std::to_string(*study.cycles) + "\n";
  if (study.checkpoint_every) t += "checkpoint_every = " + std::to_string(*study.checkpoint_every) + "\n";
  t += std::string("charts = ") + (study.charts ? kYes : kNo) + "\n";
  if (study.pictures) t += "pictures = " + std::to_string(*study.pictures) + "\n";
  if (!study.sets.empty()) {
    t += "\n[set]\n";
    for (const StudySetting& s : study.sets) put_setting(t, s);
  }
  if (!study.sweeps.empty()) {
    t += "\n[sweep]\n";
    for (const StudySweep& s : study.sweeps) {
      // A stepped sweep is written back as its FROM..TO step STEP text, not as its expanded
      // values.
      t += s.section + "." + s.key + " = ";
      if (s.steps) {
        t += s.steps->from + ".." + s.steps->to + " step " + s.steps->step;
      } else {
        for (std::size_t i = 0; i < s.values.size(); ++i) t += (i ? "," : "") + s.values[i];
      }
      t += "\n";
    }
  }
  if (!study.ranges.empty()) {
    t += "\n[range]\n";
    for (const StudyRange& r : study.ranges) {
      const std::string text = range_text(r.range);  // "SECTION.KEY=LO..HI"
      const std::size_t equals = text.find('=');
      // The '=' of the range text becomes " = " to match the file's other lines.
      t += text.substr(0, equals) + " = " + text.substr(equals + 1) + "\n";
    }
  }
  if (study.embedded_settings) {
    t += "\n[settings]\n";
    for (const StudySetting& s : *study.embedded_settings) put_setting(t, s);
  }
  return t;
}

std::string embedded_settings_text(const std::vector<StudySetting>& settings) {
  // Groups settings by section, without regard to case, in the order each section first appears.
  // Every key of a section goes under one header, so pd.A, gen.B, pd.C gives [pd] with A and C,
  // then [gen] with B.
  std::vector<std::string> sections;
  for (const StudySetting& s : settings)
    if (std::none_of(sections.begin(), sections.end(), [&](const std::string& x) { return same_name(x, s.section); }))
      sections.push_back(s.section);
  std::string text;
  for (const std::string& section : sections) {
    text += "[" + section + "]\n";
    for (const StudySetting& s : settings)
      if (same_name(s.section, section)) text += s.key + "=" + s.value + "\n";
  }
  return text;
}

std::string read_max_replicates(const std::string& text, UntilSure& rule) {
  std::string why;
  // The lower bound is the rule's round_size, so fewer replicates than one round is refused.
  const auto n = count_in<int>(text, rule.round_size, kMostReplicates, why);
  if (!n) return why + " (the replicates run in rounds of " + std::to_string(rule.round_size) + ")";
  rule.max_replicates = *n;
  return "";
}

RunnableStudy runnable_study(const StudyFile& study, const std::filesystem::path& study_file) {
  RunnableStudy r;
  // A relative settings name is resolved against the study file's folder through settings_path.
  if (study.settings_file) r.settings_file = settings_path(study, study_file);
  if (study.embedded_settings)
    r.study.embedded_settings =
        EmbeddedSettings{embedded_settings_text(*study.embedded_settings), study_file.string() + " [settings]"};
  for (const StudySetting& k : study.sets) r.study.sets.push_back({k.section, k.key, k.value});
  // Only the expanded values reach the runner; the step text stays in the StudyFile.
  for (const StudySweep& w : study.sweeps) r.study.sweeps.push_back({w.section, w.key, w.values});
  r.study.design = study.design;
  for (const StudyRange& range : study.ranges) r.study.ranges.push_back(range.range);
  r.study.common_seeds = study.common_seeds;
  r.study.replicates = study.replicates;
  r.study.until_sure = study.until_sure;
  r.study.first_seed = study.first_seed;
  r.study.cycles = study.cycles;
  r.study.checkpoint_every = study.checkpoint_every;
  r.study.chart = study.charts;
  r.study.images = study.pictures;
  return r;
}

std::filesystem::path settings_path(const StudyFile& study, const std::filesystem::path& study_file) {
  if (!study.settings_file) return {};
  const std::filesystem::path named = *study.settings_file;
  // Example: settings = base.ini in dir/study.ini gives dir/base.ini, while an absolute path is
  // kept as given.
  return named.is_absolute() ? named : study_file.parent_path() / named;
}

std::optional<std::string> study_values_refusal(const StudyFile& study, IniFile& settings, char decimal_separator,
                                                const std::string& file_name) {
  SettingsProbe probe(settings, decimal_separator);
  // Each key is tried alone, the keys before it already in the settings (the
  // swept ones at their first value), and blamed when its value makes the
  // runs impossible; the message names that key's value only.
  const auto refused = [&](int line, const std::string& section, const std::string& key,
                           const std::string& value) -> std::optional<std::string> {
    std::string unused;
    // A key that swept_key does not know is probed as an integer key under its own name.
    const SweptKey k = swept_key(section, key, unused).value_or(SweptKey{section, key, KeyKind::integer});
    if (std::optional<std::string> why = probe.refusal({k}, {value}))
      return where(file_name, line, section + "." + key) + *why;
    return std::nullopt;
  };
  // Cycles are tried first, under general.n_cycles, with 0 as their line, so the message carries
  // no line number.
  if (study.cycles)
    if (auto why = refused(0, "general", "n_cycles", std::to_string(*study.cycles))) return why;
  for (const StudySetting& s : study.sets)
    if (auto why = refused(s.line, s.section, s.key, s.value)) return why;
  for (const StudySweep& s : study.sweeps)
    if (auto why = refused(s.line, s.section, s.key, s.values.front())) return why;
  for (const StudySweep& s : study.sweeps) {
    for (const std::string& v : s.values)
      if (auto why = refused(s.line, s.section, s.key, v)) return why;
    // `settings` is changed here: each sweep's first value is written into it after all its values
    // pass, and stays there after this returns.
    settings.set_value(s.section, s.key, s.values.front());
  }
  return std::nullopt;
}

std::optional<std::string> combinations_refusal(const StudyFile& study, IniFile& settings, char decimal_separator) {
  // The keys every run shares go into the settings once; the probe sets and
  // names the swept ones.
  if (study.cycles) settings.set_value("general", "n_cycles", std::to_string(*study.cycles));
  for (const StudySetting& s : study.sets) settings.set_value(s.section, s.key, s.value);
  SettingsProbe probe(settings, decimal_separator);
  std::vector<SweptKey> keys;
  std::vector<std::vector<std::string>> values;
  for (const StudySweep& s : study.sweeps) {
    std::string unused;
    keys.push_back(swept_key(s.section, s.key, unused).value_or(SweptKey{s.section, s.key, KeyKind::integer}));
    values.push_back(s.values);
  }
  std::vector<Point> points = grid_points(values);
  // An empty grid gets one empty point, so the set keys are still probed once.
  if (points.empty()) points.emplace_back();  // nothing swept: the one run of the set keys
  for (const Point& point : points)
    if (std::optional<std::string> why = probe.refusal(keys, point)) return why;
  return std::nullopt;
}

}  // namespace kivra::study
