#include "study/key_range.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/params.h"
#include "settings/ini_file.h"
#include "settings/number_text.h"
#include "settings/settings_file.h"

namespace kivra::study {

namespace {

constexpr std::string_view kLog = "log:";

// A range of a key as given: the numbers' texts before they are read.
struct RangeTexts {
  std::string section, key, low, high;
  RangeScale scale = RangeScale::linear;
};

std::string not_a_range(std::string_view text) {
  std::string why = "'";
  why += text;
  why += "' is not SECTION.KEY=LO..HI";
  return why;
}

std::optional<RangeTexts> split_range(std::string_view text, std::string& why) {
  const std::size_t equals = text.find('=');
  const std::size_t dot = text.substr(0, equals).find('.');
  if (equals == std::string_view::npos || dot == std::string_view::npos || dot == 0 || dot + 1 == equals) {
    why = not_a_range(text);
    return std::nullopt;
  }
  RangeTexts r;
  r.section = std::string(text.substr(0, dot));
  r.key = std::string(text.substr(dot + 1, equals - dot - 1));
  std::string_view ends = text.substr(equals + 1);
  if (ends.substr(0, kLog.size()) == kLog) {
    r.scale = RangeScale::log;
    ends.remove_prefix(kLog.size());
  }
  const std::size_t between = ends.find("..");
  if (between == std::string_view::npos) {
    why = not_a_range(text);
    return std::nullopt;
  }
  r.low = std::string(ends.substr(0, between));
  r.high = std::string(ends.substr(between + 2));
  return r;
}

// The end of a range of a switch or integer key, or why the key cannot hold it.
std::optional<double> whole_end(const RangeTexts& r, const std::string& end, std::string& why) {
  const std::optional<long long> v = to_integer(end);
  if (!v) {
    why = r.section + "." + r.key + " takes integers: " + not_an_integer_message(end);
    return std::nullopt;
  }
  if (std::optional<std::string> refused = setting_value_refusal(r.section, r.key, end)) {
    why = *refused;
    return std::nullopt;
  }
  return static_cast<double>(*v);
}

std::optional<double> real_end(const RangeTexts& r, const std::string& end, std::string& why) {
  const std::optional<double> v = to_real(end, '.');
  if (!v) why = r.section + "." + r.key + " takes a real number (with a point), not '" + end + "'";
  return v;
}

std::string whole_text(double v) { return std::to_string(static_cast<long long>(v)); }

// An end as the plan records it: a real end in the fewest digits that read
// back as the same double, so a recorded range gives the same points again.
std::string end_text(const KeyRange& range, double v) {
  if (range.key.kind != KeyKind::real) return whole_text(v);
  char text[400];  // the longest double in fixed notation has some 330 digits
  return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed).ptr);
}

}  // namespace

std::optional<SweptKey> swept_key(const std::string& section, const std::string& key, std::string& why) {
  // The settings file is the one place that knows each key's field; its kind
  // is read from what the file's reader and writer do with a value. A key
  // that takes "0.5" stores text; a switch writes back any non-zero number as 1.
  if (std::optional<std::string> unknown = setting_value_refusal(section, key, "0")) {
    why = *unknown;
    return std::nullopt;
  }
  if (!setting_value_refusal(section, key, "0.5")) return SweptKey{section, key, KeyKind::real};
  IniFile probe;
  probe.set_value(section, key, "2");
  TSimParams params;
  read_settings(probe, params);
  for (const SettingValue& v : setting_values(params))
    if (strcasecmp(v.section.c_str(), section.c_str()) == 0 && strcasecmp(v.key.c_str(), key.c_str()) == 0)
      return SweptKey{section, key, v.value == "2" ? KeyKind::integer : KeyKind::switch_key};
  why = "'" + section + "." + key + "' is not a key of the settings file";
  return std::nullopt;
}

std::optional<std::string> keys_refusal(const std::vector<SweptKey>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (strcasecmp(keys[i].section.c_str(), keys[j].section.c_str()) == 0 &&
          strcasecmp(keys[i].key.c_str(), keys[j].key.c_str()) == 0)
        return keys[i].name() + " is given twice";
  return std::nullopt;
}

ParsedRange parse_key_range(std::string_view text) {
  ParsedRange parsed;
  std::string& why = parsed.refusal;
  const std::optional<RangeTexts> texts = split_range(text, why);
  if (!texts) return parsed;
  const std::optional<SweptKey> key = swept_key(texts->section, texts->key, why);
  if (!key) return parsed;

  KeyRange range;
  range.key = *key;
  range.scale = texts->scale;
  const std::string name = key->name();
  std::optional<double> low, high;
  if (key->kind == KeyKind::real) {
    if (!(low = real_end(*texts, texts->low, why)) || !(high = real_end(*texts, texts->high, why))) return parsed;
  } else {
    if (!(low = whole_end(*texts, texts->low, why)) || !(high = whole_end(*texts, texts->high, why))) return parsed;
  }
  range.low = *low;
  range.high = *high;

  if (key->kind == KeyKind::switch_key && (range.scale == RangeScale::log || range.low != 0 || range.high != 1)) {
    why = name + " is a switch: its only range is 0..1";
    return parsed;
  }
  if (!(range.low < range.high)) {
    why = name + "=" + texts->low + ".." + texts->high + ": the low end must be below the high end";
    return parsed;
  }
  if (range.scale == RangeScale::log && !(range.low > 0)) {
    why = name + "=log:" + texts->low + ".." + texts->high + ": a log scale needs a low end above 0";
    return parsed;
  }
  parsed.range = range;
  return parsed;
}

std::string range_text(const KeyRange& range) {
  return range.key.name() + "=" + (range.scale == RangeScale::log ? std::string(kLog) : "") +
         end_text(range, range.low) + ".." + end_text(range, range.high);
}

std::string value_at(const KeyRange& range, double u) {
  u = std::clamp(u, 0.0, 1.0);
  const double lo = range.low, hi = range.high;
  if (range.key.kind == KeyKind::real) {
    const double x = range.scale == RangeScale::log ? std::exp(std::log(lo) + u * (std::log(hi) - std::log(lo)))
                                                    : lo + u * (hi - lo);
    return float_text(std::clamp(static_cast<float>(x), static_cast<float>(lo), static_cast<float>(hi)));
  }
  double v;
  if (range.scale == RangeScale::log) {
    const double from = std::log(lo - 0.5), to = std::log(hi + 0.5);
    v = std::floor(std::exp(from + u * (to - from)) + 0.5);
  } else {
    v = lo + std::floor(u * (hi - lo + 1));
  }
  return whole_text(std::clamp(v, lo, hi));
}

std::vector<std::string> every_value(const KeyRange& range) {
  std::vector<std::string> values;
  if (range.key.kind == KeyKind::real) return values;
  for (double v = range.low; v <= range.high; ++v) values.push_back(whole_text(v));
  return values;
}

std::string float_text(float value) {
  // The shortest text that reads back as the float; the settings reader reads
  // it as a double and the engine rounds that to the same float.
  char text[64];
  char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

}  // namespace kivra::study
