/*
 * Turns kivra-batch's argument list into BatchOptions, or writes the reason to err and returns no
 * options with exit code 2 (0 for --help, --version and --list-keys). study_arguments first takes
 * out any study file and hands back the arguments to parse. CLI11 then binds each option to a text
 * or flag, and numbers are read afterwards as strict decimals. Each option is then checked against
 * the others: sets, sweeps, ranges and --cycles must not name one key twice, a report of a folder
 * or a resume must not come with planning options, and a shard needs a seed. The helpers above
 * each return an empty string on success or the refusal's text, which the caller prefixes.
 */
#include "app/batch/batch_options.h"

#include <strings.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <thread>

#include "app/batch/study_arguments.h"
#include "engine/build_identity.h"
#include "settings/number_text.h"
#include "settings/settings_file.h"
#include "study/text_fields.h"

namespace kivra::batch {

namespace {

// Splits "SECTION.KEY=..." into section, key and the text after "=", and
// refuses keys that the settings file does not have.
std::string split_key(const std::string& arg, std::string& section, std::string& key, std::string& rest) {
  // The first '=' and the first '.' decide the split, so the value may hold dots or '=':
  // "general.rate=0.5" gives section "general", key "rate" and rest "0.5". A dot only after '=',
  // as in "rate=0.5", is refused.
  const auto eq = arg.find('=');
  const auto dot = arg.find('.');
  if (eq == std::string::npos || dot == std::string::npos || dot > eq)
    return "expected SECTION.KEY=VALUE, got '" + arg + "'";
  section = arg.substr(0, dot);
  key = arg.substr(dot + 1, eq - dot - 1);
  rest = arg.substr(eq + 1);
  if (!is_settings_key(section, key)) return "'" + section + "." + key + "' is not a key of the settings file";
  return "";
}

// A decimal number within [low, high]: leading zeros are zeros ("010" is
// ten), never an octal or hexadecimal prefix; no sign, blank or other text.
template <typename T>
std::string read_decimal(const std::string& option, const std::string& text, T low, T high, T& value) {
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars skips no blanks and reads no "0x" prefix, so " 12" and "0x1A" stop early and fail
  // the r.ptr != e test. A '-' is refused before the range check even for signed types, so "-0"
  // fails. An empty text fails from_chars with invalid_argument too.
  const auto r = std::from_chars(b, e, value, 10);
  if (text.empty() || text[0] == '-' || text[0] == '+' || r.ptr != e || r.ec == std::errc::invalid_argument)
    return option + ": '" + text + "' is not a decimal number";
  // An overflowing text such as "99999999999" for an int32 gives result_out_of_range with ptr at
  // the end, so it reaches this range message and not the "not a decimal number" one. Example:
  // "--jobs 5000" gives "--jobs: 5000 is not in 1 to 4096".
  if (r.ec == std::errc::result_out_of_range || value < low || value > high)
    return option + ": " + text + " is not in " + std::to_string(low) + " to " + std::to_string(high);
  return "";
}

// Tabs and line ends would split a line of runs.tsv or of the plan.
bool has_control_character(const std::string& text) {
  // Bytes of 128 and above, as in UTF-8 names, pass, because each char is compared as unsigned
  // char.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
}

bool same_key(const std::string& s1, const std::string& k1, const std::string& s2, const std::string& k2) {
  // strcasecmp ignores ASCII case, so "General.N_Cycles" and "general.n_cycles" count as one key
  // in every duplicate check below.
  return ::strcasecmp(s1.c_str(), s2.c_str()) == 0 && ::strcasecmp(k1.c_str(), k2.c_str()) == 0;
}

// Whether two values of one key give the same model: integers by their value
// ("12" and "012"), rates by theirs ("0.05", "0,050"), other texts as they are.
bool same_setting_value(const std::string& a, const std::string& b) {
  // Integers are compared first as long long, so two integer texts compare exactly. Reals are
  // tried only when at least one side is not an integer, and the exact text is compared only when
  // either side fails to read as a number.
  const std::optional<long long> x = settings_file_integer(a), y = settings_file_integer(b);
  if (x && y) return *x == *y;
  const std::optional<double> p = to_real(with_decimal_separator(a, '.'), '.');
  const std::optional<double> q = to_real(with_decimal_separator(b, '.'), '.');
  if (p && q) return *p == *q;
  return a == b;
}

// A real number as the report's thresholds take it: '.' for the decimals,
// finite, nothing after it.
std::optional<double> read_real(const std::string& text) {
  double value = 0;
  const char* e = text.data() + text.size();
  // from_chars reads "1e-3" and "-0.5" but no leading '+' or blank. "0,5" stops at the comma and
  // fails the end check. "inf" and "nan" are read, then refused by isfinite.
  const auto r = std::from_chars(text.data(), e, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != e || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "--regime C_in_CA=0.5": the outcome that tells a run's regime and its threshold.
std::string read_regime(const std::string& text, RegimeChoices& choices) {
  // Without an '=', measure stays empty and the refusal lists every outcome name; otherwise the
  // threshold is whatever follows the first '='.
  const auto eq = text.find('=');
  const std::optional<std::size_t> measure =
      eq == std::string::npos ? std::nullopt : measure_of_outcome(text.substr(0, eq));
  if (!measure) {
    std::string names;
    // Joins all kMeasureCount outcome names with ", " for the message.
    for (std::size_t m = 0; m < kMeasureCount; ++m) names += (m ? ", " : "") + outcome_name(m);
    return "--regime expects OUTCOME=THRESHOLD with OUTCOME one of " + names + ", got '" + text + "'";
  }
  const std::optional<double> threshold = read_real(text.substr(eq + 1));
  if (!threshold) return "--regime " + text + ": '" + text.substr(eq + 1) + "' is not a number";
  choices.measure = *measure;
  choices.threshold = *threshold;
  return "";
}

// --design and --range into the study, beside its --set and --sweep keys.
std::string read_design(const std::string& design, const std::vector<std::string>& ranges, bool design_given,
                        study::Study& st) {
  // Without --design, st.design is kept as it is; the grid test below then decides from its kind.
  if (design_given) {
    const study::ParsedDesign parsed = study::parse_design(design);
    if (!parsed.design) return "--design: " + parsed.refusal;
    st.design = *parsed.design;
  }
  // Each range is refused if its key is also swept, set or fixed by --cycles; keys_refusal then
  // judges all collected range keys together.
  for (const std::string& text : ranges) {
    if (has_control_character(text)) return "--range " + text + ": a range cannot hold tabs or line ends";
    const study::ParsedRange parsed = study::parse_key_range(text);
    if (!parsed.range) return "--range: " + parsed.refusal;
    const study::SweptKey& key = parsed.range->key;
    for (const study::KeySweep& w : st.sweeps)
      if (same_key(w.section, w.key, key.section, key.key))
        return "--range " + key.name() + " is also swept; give the key a range or a list of values, not both";
    for (const study::KeySetting& k : st.sets)
      if (same_key(k.section, k.key, key.section, key.key))
        return "--set " + k.section + "." + k.key + " also has a range; the drawn values would replace it";
    if (st.cycles && same_key(key.section, key.key, "general", "n_cycles"))
      return "--range " + key.name() + " and --cycles both set the number of cycles; give one";
    st.ranges.push_back(*parsed.range);
  }
  std::vector<study::SweptKey> keys;
  for (const study::KeyRange& r : st.ranges) keys.push_back(r.key);
  if (const std::optional<std::string> why = study::keys_refusal(keys)) return "--range: " + *why;
  // A sampled design needs ranges and no sweeps, and a grid takes no ranges, so exactly one of
  // --sweep and --range describes the varied keys.
  const bool sampled = st.design.kind != study::DesignKind::grid;
  if (sampled && st.ranges.empty())
    return "--design " + design + " draws its points over ranges; give each key it varies with --range SECTION.KEY=LO..HI";
  if (!sampled && !st.ranges.empty())
    return "--range gives the keys of a sampled design; give --design latin-hypercube:N, sobol:N or sensitivity:N "
           "too, or list a grid's values with --sweep";
  if (sampled && !st.sweeps.empty())
    return "--sweep lists the values of a grid, and --design " + design +
           " draws its points; give the swept keys a --range instead";
  return "";
}

// "--until-ci C_in_CA=0.02 --max-replicates 50": replicates added in rounds
// until the outcome's interval is as narrow as asked, or M are run.
std::string read_until_sure(const std::string& until_ci, const std::string& max_replicates, bool ci_given,
                            bool max_given, bool replicates_given, study::Study& st) {
  // Reached when either option is given; --max-replicates alone is refused first.
  if (!ci_given) return "--max-replicates is the most replicates --until-ci runs of a point; give --until-ci OUTCOME=W too";
  study::UntilSure rule{"", 0, 0, study::kReplicatesPerRound};
  if (std::string why = study::read_until_ci(until_ci, rule); !why.empty())
    return "--until-ci " + until_ci + ": " + why;
  if (!max_given) return "--until-ci needs --max-replicates M, the most replicates a point may run";
  // The lower bound is the round size, so a point always has room for at least one whole round;
  // the upper bound matches the --replicates cap.
  if (std::string why = read_decimal("--max-replicates", max_replicates, rule.round_size, 1000000, rule.max_replicates);
      !why.empty())
    return why + " (the replicates run in rounds of " + std::to_string(rule.round_size) + ")";
  // Checked after both values are read, so a malformed --until-ci is reported before this
  // conflict.
  if (replicates_given)
    return "--replicates gives every point the same replicates, and --until-ci adds them until sure; give one";
  st.until_sure = rule;
  return "";
}

// "2/5" gives index 2 and count 5. "5/5", "-1/3", "1/" and "1/3x" are refused: the index must be
// below the count, and each part must be wholly a number.
bool parse_shard(const std::string& text, study::Shard& shard) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return false;
  const char* b = text.data();
  const char* e = b + text.size();
  auto r1 = std::from_chars(b, b + slash, shard.index);
  auto r2 = std::from_chars(b + slash + 1, e, shard.count);
  return r1.ec == std::errc() && r1.ptr == b + slash && r2.ec == std::errc() && r2.ptr == e && shard.count >= 1 &&
         shard.index >= 0 && shard.index < shard.count;
}

}  // namespace

// Bound texts and flags are filled in by app.parse; everything after that is plain validation in a
// fixed order, so the first failing check names the refusal.
ParsedOptions parse_batch_options(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "kivra-batch runs Kivra simulations without windows: one run, or a sweep of parameter values times "
      "replicates on several cores, sharded over many machines.",
      "kivra-batch"};
  BatchOptions o;
  // out_dir starts as ".", so without --out the tables go into the working folder.
  std::string settings, shard, collect, report, out_dir = ".";
  std::vector<std::string> sets, sweeps;
  // Numbers are taken as text and read as decimal below.
  std::string seed, cycles, replicates, jobs, images, checkpoint_every, resume;
  std::string image_name;
  std::string regime, trend_threshold;
  std::string design;
  std::vector<std::string> ranges;
  std::string until_ci, max_replicates;
  // An empty name (an unset shell variable, say) would quietly mean the default.
  const CLI::Validator named([](std::string& v) { return v.empty() ? std::string("needs a name, not an empty text") : ""; },
                             "NAME");
  app.add_option("--settings", settings, "settings file in the kivraopt.ini format (default: the desktop program's)")
      ->check(named);
  app.add_option("--set", sets, "SECTION.KEY=VALUE: change a key of the settings before they are applied")
      ->allow_extra_args(false);
  app.add_option("--sweep", sweeps, "SECTION.KEY=V1,V2,...: one run per value (repeatable; first outermost)")
      ->allow_extra_args(false);
  app.add_option("--replicates", replicates, "runs per combination of swept values (default 1)");
  app.add_option("--design", design,
                 "grid (the default: every combination of the --sweep values), latin-hypercube:N, sobol:N or "
                 "sensitivity:N (N base rows of k + 2 points for k keys, for Sobol indices in the report): "
                 "points drawn over the --range keys")
      ->type_name("DESIGN");
  app.add_option("--range", ranges,
                 "SECTION.KEY=LO..HI or SECTION.KEY=log:LO..HI: a key a sampled --design draws over (repeatable)")
      ->allow_extra_args(false);
  app.add_option("--until-ci", until_ci,
                 "OUTCOME=HALF_WIDTH: add replicates to each point in rounds of " +
                     std::to_string(study::kReplicatesPerRound) +
                     " until the 95 % interval of the outcome (named as in the report's CSV files, e.g. C_in_CA) "
                     "is at most HALF_WIDTH either side of its mean, or --max-replicates are run")
      ->type_name("OUTCOME=W");
  app.add_option("--max-replicates", max_replicates,
                 "M: the most replicates --until-ci runs of a point; the points that reach M are named")
      ->type_name("M");
  app.add_flag("--common-seeds", o.study.common_seeds,
               "replicate r of every point takes the seed --seed + r, so that points differ by their values only");
  app.add_option("--seed", seed,
                 "seed of the first run, 0 to 2147483647; run i uses seed + i (default: a clock seed, or the one "
                 "a sweep's folder records)");
  app.add_option("--cycles", cycles, "number of cycles of each run");
  app.add_option("--out", out_dir, "folder of the tables (created if missing; default: the working folder)")
      ->check(named);
  app.add_option("--jobs", jobs, "runs at a time (default: one per core)");
  app.add_option("--shard", shard, "I/N: run only the runs whose index modulo N is I")->check(named);
  app.add_flag("--chart", o.study.chart, "also write each run's history chart as history.png");
  app.add_option("--collect", collect, "rebuild DIR/kivramr.dat and DIR/study.sqlite from DIR's verified run folders, in run order")
      ->check(named);
  app.add_option("--report", report,
                 "write DIR/report.html, charts and tables of the outcomes over the replicates, and their CSV "
                 "files in DIR/report/; without DIR, of --out once the runs are done")
      ->expected(0, 1)
      ->type_name("[DIR]");
  app.add_option("--regime", regime,
                 "OUTCOME=THRESHOLD: the report splits each point's runs at the threshold of this outcome and draws "
                 "its phase diagrams (default C_in_CA=0.5: cooperation in the Collective Action game of 0.5 or more)")
      ->type_name("OUTCOME=X");
  app.add_option("--trend-threshold", trend_threshold,
                 "the report flags a run as still changing when its regime outcome rose or fell by more than this "
                 "over the last fifth of its detailed table (default 0.05 for a share, 0.5 for a trait)")
      ->type_name("X");
  app.add_option("--images", images, "pictures of the world per run, the first at the start");
  app.add_option("--image-name", image_name, "base name of the pictures (default: world)");
  app.add_flag("--cycle-lines", o.cycle_lines, "print one line per cycle of a single run");
  app.add_flag("--lenient-settings", o.study.lenient_settings,
               "read the settings file as the desktop program does: pass over unknown sections and keys, lines "
               "without '=', and values it cannot read (which take the key's default), instead of refusing it");
  app.add_option("--checkpoint-every", checkpoint_every,
                 "write each run's checkpoint (kivra.checkpoint in its folder) every N cycles and when stopped "
                 "by SIGINT or SIGTERM; a sweep started again goes on from its runs' checkpoints");
  app.add_option("--resume", resume,
                 "continue the run in DIR from its checkpoint to its end; give --checkpoint-every, --chart or "
                 "--cycle-lines again to keep them")
      ->check(named);
  std::string version = program_version_text("kivra-batch");
  version.pop_back();  // the line end is CLI11's
  app.set_version_flag("--version", version, "print the program's version and build, and exit");
  // Read before the parse (study_arguments.h), which never sees it; here for --help.
  std::string study_file;
  app.add_option("--study", study_file,
                 "FILE.kivrastudy: the study's settings, keys, sweeps, replicates, seed, cycles, checkpoints, charts "
                 "and pictures, as those options would give them; options given beside it replace or add to them")
      ->type_name("FILE");
  // Also what the shell's completion offers after --set and --sweep.
  bool list_keys = false;
  app.add_flag("--list-keys", list_keys, "print every key of the settings file as SECTION.KEY, one a line, and exit");

  const StudyArguments study = study_arguments(args);
  if (!study.refusal.empty()) {
    err << "kivra-batch: " << study.refusal << "\n";
    return {std::nullopt, 2};
  }
  // CLI11's vector form of parse takes the arguments in reverse order, popping them from the back.
  std::vector<std::string> reversed(study.args.rbegin(), study.args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or version text to out, or the error to err, and returns 0 for
    // --help and --version; any other parse error becomes exit code 2.
    return {std::nullopt, app.exit(e, out, err) == 0 ? 0 : 2};
  }
  // Handled before all other checks, so --list-keys prints the keys of a default TSimParams even
  // beside options that would be refused.
  if (list_keys) {
    for (const SettingValue& k : setting_values(TSimParams{})) out << k.section << "." << k.key << "\n";
    return {std::nullopt, 0};
  }

  // Every refusal below writes one "kivra-batch: " line and returns exit code 2 with no options.
  auto refuse = [&](const std::string& why) {
    err << "kivra-batch: " << why << "\n";
    return ParsedOptions{std::nullopt, 2};
  };
  // The `named` check already refuses an empty text, so an empty `settings` here means the option
  // was not given.
  if (!settings.empty()) o.settings_file = settings;
  o.study.embedded_settings = study.embedded_settings;
  o.out = out_dir;
  if (!collect.empty()) o.collect = collect;
  // With no folder, --report asks for the report of --out once the runs end; with a folder, it
  // only reports on that folder.
  if (app.count("--report")) {
    if (report.empty()) {
      o.report = true;
    } else {
      // A report of a folder that exists runs nothing; a command that also
      // asks for runs most likely meant the report at their end.
      for (const char* runs_option : {"--set", "--sweep", "--replicates", "--seed", "--cycles", "--out", "--shard",
                                      "--design", "--range", "--common-seeds", "--until-ci", "--max-replicates",
                                      "--chart", "--collect", "--images", "--image-name", "--cycle-lines"})
        if (app.count(runs_option))
          return refuse(std::string("--report ") + report + " writes the report of a folder that exists, and " +
                        runs_option +
                        " asks for more; to report on runs as they end, give --report without a folder (the "
                        "report goes into --out)");
      o.report_of = report;
    }
  }
  // Both options are accepted with either form of --report.
  if (app.count("--regime") || app.count("--trend-threshold")) {
    if (!app.count("--report"))
      return refuse(std::string(app.count("--regime") ? "--regime" : "--trend-threshold") +
                    " sets what the report shows; give --report too");
    if (app.count("--regime"))
      if (std::string why = read_regime(regime, o.regimes); !why.empty()) return refuse(why);
    if (app.count("--trend-threshold")) {
      const std::optional<double> value = read_real(trend_threshold);
      // Zero is accepted as a threshold; negative numbers are refused.
      if (!value || *value < 0)
        return refuse("--trend-threshold: '" + trend_threshold + "' is not a number of 0 or more");
      o.regimes.trend_threshold = value;
    }
  }
  if (app.count("--checkpoint-every")) {
    int32_t value = 0;
    // At least 1: a value of 0 would leave only signal-triggered checkpoints, which this option
    // cannot ask for.
    if (std::string why = read_decimal("--checkpoint-every", checkpoint_every, 1,
                                       std::numeric_limits<int32_t>::max(), value);
        !why.empty())
      return refuse(why);
    o.study.checkpoint_every = value;
  }
  // Only --checkpoint-every, --chart and --cycle-lines may come with --resume among the run
  // options; --regime and --trend-threshold are already refused, since they need --report.
  if (!resume.empty()) {
    // The run goes on as it was planned when it started; the checkpoint holds its settings.
    for (const char* planning_option : {"--settings", "--set", "--sweep", "--replicates", "--seed", "--cycles",
                                        "--design", "--range", "--common-seeds", "--until-ci", "--max-replicates",
                                        "--out", "--jobs", "--shard", "--collect", "--report", "--images",
                                        "--image-name", "--lenient-settings"})
      if (app.count(planning_option))
        return refuse(std::string("--resume ") + resume + " goes on with the run as its checkpoint holds it; " +
                      planning_option + " cannot change it");
    o.resume = resume;
  }
  // The summary's r_seed column holds a signed 32-bit number.
  constexpr uint32_t kLargestSeed = std::numeric_limits<int32_t>::max();
  if (app.count("--seed")) {
    uint32_t value = 0;
    // Read as uint32 but capped at the int32 maximum: "2147483648" is refused with the column's
    // limit added.
    if (std::string why = read_decimal("--seed", seed, 0u, kLargestSeed, value); !why.empty())
      return refuse(why + " (the summary's r_seed column holds at most " + std::to_string(kLargestSeed) + ")");
    o.study.first_seed = value;
  }
  if (app.count("--cycles")) {
    int32_t value = 0;
    // Zero cycles is accepted.
    if (std::string why = read_decimal("--cycles", cycles, 0, std::numeric_limits<int32_t>::max(), value);
        !why.empty())
      return refuse(why);
    o.study.cycles = value;
  }
  if (app.count("--replicates"))
    if (std::string why = read_decimal("--replicates", replicates, 1, 1000000, o.study.replicates); !why.empty())
      return refuse(why);
  if (app.count("--jobs"))
    if (std::string why = read_decimal("--jobs", jobs, 1, 4096, o.jobs); !why.empty()) return refuse(why);
  if (app.count("--images")) {
    int value = 0;
    // Between 1 and 127 pictures per run.
    if (std::string why = read_decimal("--images", images, 1, 127, value); !why.empty()) return refuse(why);
    o.study.images = value;
  }
  if (app.count("--image-name")) {
    // NAME_CYCLE.bmp must be a file name the system takes: no folder, no
    // control character, at most 255 bytes with the longest cycle number.
    constexpr std::size_t kLongestFileName = 255;
    // "_2147483647.bmp" is 15 bytes, the suffix with the largest int32 cycle number, so a name of
    // 240 bytes gives 255 and passes, while 241 is refused.
    const std::size_t longest = image_name.size() + std::string("_2147483647.bmp").size();
    if (image_name.empty() || image_name.find('/') != std::string::npos || has_control_character(image_name) ||
        longest > kLongestFileName)
      return refuse("--image-name must give file names of at most " + std::to_string(kLongestFileName) +
                    " bytes without '/' or control characters, got '" + image_name + "'");
    o.study.image_name = image_name;
  }
  for (const std::string& s : sets) {
    study::KeySetting k;
    // The key check comes before the control-character check, so an unknown key is reported even
    // when the value also holds a tab.
    if (std::string why = split_key(s, k.section, k.key, k.value); !why.empty()) return refuse("--set: " + why);
    if (has_control_character(s)) return refuse("--set " + s + ": a value cannot hold tabs or line ends");
    if (auto why = setting_value_refusal(k.section, k.key, k.value)) return refuse("--set " + s + ": " + *why);
    o.study.sets.push_back(k);
  }
  for (const std::string& s : sweeps) {
    study::KeySweep w;
    std::string values;
    if (std::string why = split_key(s, w.section, w.key, values); !why.empty()) return refuse("--sweep: " + why);
    if (has_control_character(s)) return refuse("--sweep " + s + ": a value cannot hold tabs or line ends");
    // Values are split at every comma, so no value of a sweep can hold one.
    w.values = study::split_text(values, ',');
    for (const std::string& v : w.values)
      if (auto why = setting_value_refusal(w.section, w.key, v)) return refuse("--sweep " + s + ": " + *why);
    // Two values of one model would be two levels of the key in the report.
    for (std::size_t i = 0; i < w.values.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (same_setting_value(w.values[j], w.values[i]))
          return refuse("--sweep " + s + ": " + w.values[j] + " and " + w.values[i] +
                        " are the same value; give each value once");
    o.study.sweeps.push_back(w);
  }
  // Duplicate sets are found only after every --set is read, and the comparison ignores case.
  for (std::size_t i = 0; i < o.study.sets.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (same_key(o.study.sets[i].section, o.study.sets[i].key, o.study.sets[j].section, o.study.sets[j].key))
        return refuse("--set " + o.study.sets[i].section + "." + o.study.sets[i].key +
                      " is given twice; set each key once");
  // A key given two values, one of which is never used, would leave runs.tsv
  // or the plan recording a value that no run had.
  for (std::size_t i = 0; i < o.study.sweeps.size(); ++i) {
    // For each sweep, it is refused if the same key is swept earlier, is also n_cycles with
    // --cycles given, or is also given by --set.
    const study::KeySweep& w = o.study.sweeps[i];
    for (std::size_t j = 0; j < i; ++j)
      if (same_key(w.section, w.key, o.study.sweeps[j].section, o.study.sweeps[j].key))
        return refuse("--sweep " + w.section + "." + w.key + " is given twice; sweep each key once");
    if (o.study.cycles && same_key(w.section, w.key, "general", "n_cycles"))
      return refuse("--sweep " + w.section + "." + w.key + " and --cycles both set the number of cycles; give one");
    for (const study::KeySetting& k : o.study.sets)
      if (same_key(w.section, w.key, k.section, k.key))
        return refuse("--set " + k.section + "." + k.key + " is also swept; the swept values would replace it");
  }
  // Runs after sets and sweeps are in o.study, because read_design checks each range against them.
  if (std::string why = read_design(design, ranges, app.count("--design") > 0, o.study); !why.empty())
    return refuse(why);
  if (app.count("--until-ci") || app.count("--max-replicates"))
    if (std::string why = read_until_sure(until_ci, max_replicates, app.count("--until-ci") > 0,
                                          app.count("--max-replicates") > 0, app.count("--replicates") > 0, o.study);
        !why.empty())
      return refuse(why);
  // Covers --set general.n_cycles beside --cycles; the sweep and range forms are refused above.
  for (const study::KeySetting& k : o.study.sets)
    if (o.study.cycles && same_key(k.section, k.key, "general", "n_cycles"))
      return refuse("--set " + k.section + "." + k.key + " and --cycles both set the number of cycles; give one");
  // Every run going on holds a whole world in memory and waits on nothing:
  // more runs at a time than cores gain nothing and can exhaust the memory
  // or the threads (4096 at a time would need some 33 GB).
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Too many jobs are lowered to the core count with a note, not refused; hardware_concurrency may
  // report 0, hence the floor of one core.
  if (o.jobs > cores) {
    err << "kivra-batch: --jobs " << o.jobs << " is more than the " << cores << " cores here; " << cores
        << " runs at a time\n";
    o.jobs = cores;
  }
  // An empty shard text means no --shard; its value cannot be empty, because the `named` check
  // refuses it.
  if (!shard.empty() && !parse_shard(shard, o.study.shard))
    return refuse("--shard expects I/N with 0 <= I < N, got '" + shard + "'");
  // Recorded apart from the count, because "--shard 0/1" leaves the count at 1 and passes every
  // check below.
  o.shard_given = app.count("--shard") > 0;
  // These three checks apply only to a count above 1; a one-shard plan runs like an unsharded one.
  if (o.study.shard.count > 1 && o.report)
    return refuse("--report with --shard: a shard holds part of the sweep; once every shard is done, "
                  "kivra-batch --collect DIR --report writes the report of the whole");
  if (o.study.shard.count > 1 && o.study.until_sure)
    return refuse("--until-ci with --shard: each round of a point is decided from all the point's runs before it, "
                  "which one process does; run such a study without --shard");
  // first_seed is set only by --seed, so without it each shard would take its own clock seed.
  if (o.study.shard.count > 1 && !o.study.first_seed)
    return refuse("--shard needs --seed, so that every shard gives each run the same seed");
  // Exit code 0 with options present means the caller goes on to run.
  return {o, 0};
}

}  // namespace kivra::batch
