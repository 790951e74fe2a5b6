#pragma once
// A key of the settings file that a study samples over an interval instead
// of a list of values: "pd.DC=2..12", or "general.mutation=log:0.001..0.1" on
// a logarithmic scale. A sampled design draws each point in the unit cube;
// each key turns its coordinate into the text the settings file will hold, so
// that a plan can record the values and runs.tsv list them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivra::study {

// What the settings file stores a key as, which decides how a range of it is
// cut into values.
enum class KeyKind {
  // A bool key. A range of one is 0..1 and nothing else: the two values are
  // taken as the integers 0 and 1, each as likely as the other.
  switch_key,
  // An int key: LO..HI is cut into HI - LO + 1 equal cells, one per integer,
  // so every integer is as likely as another.
  integer,
  // A text key holding a real (the mutation rate).
  real,
};

// A key of the settings file as a study names it, with its kind.
struct SweptKey {
  std::string section;  // as given: the file matches names without regard to case
  std::string key;
  KeyKind kind = KeyKind::integer;

  std::string name() const { return section + "." + key; }  // "pd.DC"
};

// A point of a study: one value per key, in the keys' order, as the text the
// settings file will hold.
using Point = std::vector<std::string>;

// The kind of a key of the settings file, or why it is no key a study can
// vary (`why` says so: "'pd.XX' is not a key of the settings file").
std::optional<SweptKey> swept_key(const std::string& section, const std::string& key, std::string& why);

// Why a study cannot vary these keys together: a key named twice (in any
// letter case, as the file matches them); nothing when it can.
std::optional<std::string> keys_refusal(const std::vector<SweptKey>& keys);

enum class RangeScale { linear, log };

struct KeyRange {
  SweptKey key;
  RangeScale scale = RangeScale::linear;
  // The ends as numbers; whole numbers for a switch or an integer key. A real
  // key's values lie in [low, high]; an integer key's are low..high.
  double low = 0;
  double high = 0;
};

struct ParsedRange {
  std::optional<KeyRange> range;
  std::string refusal;  // why the text is no range; empty when it is one
};

// Reads "SECTION.KEY=LO..HI" or "SECTION.KEY=log:LO..HI" (numbers with a
// point as decimal mark, whatever the locale). Refused: a key the settings
// file does not have, ends the key's field cannot hold (not an integer for an
// int key, beyond its width), LO not below HI, a switch over anything but
// 0..1 or on a log scale, a log range whose LO is not above 0. Whether runs
// can start with the values is the settings' checks' to say (settings_probe.h).
ParsedRange parse_key_range(std::string_view text);

// The text "SECTION.KEY=LO..HI" (with "log:") that reads back as the range.
std::string range_text(const KeyRange& range);

// The value of the key at coordinate u in [0, 1), as the settings file will
// hold it. An integer key on a linear scale gives LO + floor(u * (HI - LO + 1));
// on a log scale each integer i owns the cell from i - 1/2 to i + 1/2 on the
// log scale, so small values are as likely as a log scale makes them. A real
// key gives the float the engine will store (LO + u * (HI - LO), or its log
// counterpart, rounded to a float), written with the fewest digits that read
// back as that float.
std::string value_at(const KeyRange& range, double u);

// Every value of an integer or switch key's range, in order (for a grid);
// nothing for a real key, whose values cannot be listed.
std::vector<std::string> every_value(const KeyRange& range);

// The shortest decimal text (no exponent) that reads back as the float `value`.
std::string float_text(float value);

}  // namespace kivra::study
