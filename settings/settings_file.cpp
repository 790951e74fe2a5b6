#include "settings/settings_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>
#include <variant>

#include "settings/ini_file.h"
#include "settings/number_text.h"
#include "settings/options_model.h"

namespace kivra {

namespace {

// A parameter field of any of the widths the file stores.
using ParamField = std::variant<bool TSimParams::*, int8_t TSimParams::*, int16_t TSimParams::*,
                                int32_t TSimParams::*, std::string TSimParams::*>;

// Three keys are saved from what the dialog shows rather than from the parameter.
enum class SavedFrom { parameter, agents_field, delay_list, mutation_field };

struct Key {
  const char* section;
  const char* name;
  ParamField field;
  long long fallback;          // default of an int or bool key
  const char* text_fallback;   // default of a text key
  SavedFrom saved_from = SavedFrom::parameter;
};

// Every key in the order the file is written.
const std::vector<Key>& keys() {
  using P = TSimParams;
  static const std::vector<Key> table = {
      {"general", "ini_n_agents", &P::ini_n_agents, 100, nullptr, SavedFrom::agents_field},
      {"general", "w_width", &P::w_width, 22, nullptr},
      {"general", "w_height", &P::w_height, 22, nullptr},
      {"general", "delay", &P::delay, 300, nullptr, SavedFrom::delay_list},
      {"general", "n_cycles", &P::n_cycles, 1200, nullptr},
      {"general", "flat", &P::flat, 0, nullptr},
      {"general", "show_world", &P::show_world, 1, nullptr},
      {"general", "once_a_cycle", &P::once_a_cycle, 0, nullptr},
      {"general", "show_history", &P::show_history, 1, nullptr},
      {"general", "show_news", &P::show_news, 1, nullptr},
      {"general", "play_sound", &P::play_sound, 1, nullptr},
      {"general", "save_details", &P::save_details, 0, nullptr},
      {"general", "save_summary", &P::save_summary, 0, nullptr},
      {"general", "save_onecycle", &P::save_onecycle, 0, nullptr},
      {"general", "cycletosave", &P::cycletosave, 2, nullptr},
      {"general", "pd_only", &P::pd_only, 0, nullptr},
      {"general", "ca_only", &P::ca_only, 0, nullptr},
      {"general", "recognize_rel", &P::recognize_rel, 0, nullptr},
      {"general", "die_after_repro", &P::die_after_repro, 0, nullptr},
      {"general", "sexual", &P::sexual, 1, nullptr},
      {"general", "malthus_max", &P::malthus_max, 50, nullptr},
      {"general", "malthus_rate", &P::malthus_rate, 20, nullptr},
      {"general", "wealth_to_rel", &P::wealth_to_rel, 0, nullptr},
      {"general", "wealth_to_socty", &P::wealth_to_socty, 0, nullptr},
      {"general", "repro_age", &P::repro_age, 25, nullptr},
      {"general", "repro_std", &P::repro_std, 5, nullptr},
      {"general", "age", &P::age, 60, nullptr},
      {"general", "age_std", &P::age_std, 10, nullptr},
      {"general", "mutation", &P::mutation, 0, "0.02", SavedFrom::mutation_field},
      {"pd", "trust_game", &P::trust_game, 1, nullptr},
      {"pd", "move_rand", &P::move_rand, 0, nullptr},
      {"pd", "intentional", &P::intentional, 1, nullptr},
      {"pd", "t_best", &P::t_best, 1, nullptr},
      {"pd", "av_worst", &P::av_worst, 1, nullptr},
      {"pd", "DC", &P::DC, 5, nullptr},
      {"pd", "CC", &P::CC, 3, nullptr},
      {"pd", "DD", &P::DD, 0, nullptr},
      {"pd", "CD", &P::CD, -3, nullptr},
      {"pd", "ref_pay", &P::ref_pay, -7, nullptr},
      {"pd", "bold", &P::bold, 50, nullptr},
      {"pd", "veng", &P::veng, 50, nullptr},
      {"pd", "grat", &P::grat, 50, nullptr},
      {"pd", "remb", &P::remb, 50, nullptr},
      {"ca", "norms", &P::norms, 1, nullptr},
      {"ca", "metanorms", &P::metanorms, 1, nullptr},
      {"ca", "cost_coop", &P::cost_coop, 4, nullptr},
      {"ca", "socty_gain", &P::socty_gain, 6, nullptr},
      {"ca", "v_vr", &P::v_vr, 2, nullptr},
      {"ca", "punishment", &P::punishment, 4, nullptr},
      {"ca", "enf_c", &P::enf_c, 3, nullptr},
  };
  return table;
}

constexpr const char* kNewAgentSection = "NewAgent";
constexpr const char* kNewAgentKeys[4] = {"bold", "veng", "grat", "remb"};
constexpr std::size_t kLongestText = 2047;

// A decimal integer, or hexadecimal after "0x" (either case) when the value is
// longer than two characters; 32-bit, as the file has always been read. Leading
// zeros count for nothing in either form; a hexadecimal number of up to eight
// digits is a 32-bit pattern ("0xFFFFFFFF" is -1), a longer one is refused as
// a decimal number beyond 32 bits is.
std::optional<long long> file_integer(const std::string& v) {
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    uint32_t u = 0;
    for (std::size_t i = 2; i < v.size(); ++i) {
      const char c = v[i];
      uint32_t d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return std::nullopt;
      if (u > 0x0FFFFFFFu) return std::nullopt;  // a ninth digit after the leading zeros
      u = u * 16 + d;
    }
    return static_cast<int32_t>(u);
  }
  return to_integer(v);
}

long long read_integer(const IniFile& ini, const char* section, const char* key, long long fallback) {
  const std::optional<std::string> v = ini.value(section, key);
  if (!v) return fallback;
  return file_integer(*v).value_or(fallback);
}

void read_key(const IniFile& ini, const Key& k, TSimParams& p) {
  if (auto text = std::get_if<std::string TSimParams::*>(&k.field)) {
    const std::optional<std::string> v = ini.value(k.section, k.name);
    p.*(*text) = v ? v->substr(0, kLongestText) : std::string(k.text_fallback);
    return;
  }
  const long long v = read_integer(ini, k.section, k.name, k.fallback);
  // Stored with the field's width: an out-of-range number wraps.
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(p.*member)>;
        if constexpr (std::is_same_v<T, bool>) p.*member = v != 0;
        else if constexpr (std::is_integral_v<T>) p.*member = static_cast<T>(v);
      },
      k.field);
}

std::string written_value(const Key& k, const TSimParams& p) {
  return std::visit(
      [&](auto member) -> std::string {
        using T = std::remove_reference_t<decltype(p.*member)>;
        if constexpr (std::is_same_v<T, bool>) return p.*member ? "1" : "0";
        else if constexpr (std::is_integral_v<T>) return std::to_string(static_cast<long long>(p.*member));
        else return p.*member;
      },
      k.field);
}

// The text a key is saved with; nothing when the dialog's control that it
// comes from does not hold a number.
std::optional<std::string> saved_value(const Key& k, const TSimParams& p, const OptionsModel& dialog) {
  switch (k.saved_from) {
    case SavedFrom::agents_field:
      if (auto n = to_integer(dialog.text(OptionsField::ini_n_agents))) return std::to_string(*n);
      return std::nullopt;
    case SavedFrom::delay_list:
      if (auto n = to_integer(dialog.entry(OptionsList::delay))) return std::to_string(*n);
      return std::nullopt;
    case SavedFrom::mutation_field:
      return dialog.text(OptionsField::mutation);
    case SavedFrom::parameter:
      break;
  }
  return written_value(k, p);
}

std::optional<std::filesystem::path> config_home() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

// Programs installed for every user live under these; their settings do not.
bool in_system_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec);
  if (ec) real = std::filesystem::absolute(dir, ec).lexically_normal();
  auto part = real.begin();
  if (part == real.end() || *part != "/") return false;
  ++part;
  return part != real.end() && (*part == "usr" || *part == "opt");
}

}  // namespace

SettingsPlace settings_place(const std::filesystem::path& executable_dir) {
  namespace fs = std::filesystem;
  const fs::path beside = executable_dir / kSettingsFileName;
  std::error_code ec;
  const bool there = fs::exists(beside, ec);
  // A save writes a new file beside the old one and renames it over it, so
  // the folder must take new files too.
  const bool folder_writable = ::access(executable_dir.c_str(), W_OK) == 0;
  if (there && folder_writable && ::access(beside.c_str(), W_OK) == 0) return SettingsPlace(beside);
  if (!there && folder_writable && !in_system_folder(executable_dir)) return SettingsPlace(beside);
  const std::optional<fs::path> home = config_home();
  if (!home) return SettingsPlace(beside);
  SettingsPlace place(*home / "kivra" / kSettingsFileName);
  if (there) place.starting_values = beside;
  return place;
}

std::filesystem::path SettingsPlace::read_from() const {
  std::error_code ec;
  if (starting_values && !std::filesystem::exists(file, ec)) return *starting_values;
  return file;
}

std::filesystem::path settings_file_path(const std::filesystem::path& executable_dir) {
  return settings_place(executable_dir).read_from();
}

std::optional<long long> settings_file_integer(const std::string& text) { return file_integer(text); }

LoadedSettings read_settings(const std::filesystem::path& path, TSimParams& params) {
  IniFile ini;
  ini.load(path);
  return read_settings(ini, params);
}

bool is_settings_key(const std::string& section, const std::string& key) {
  const auto same = [](const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
  };
  for (const Key& k : keys())
    if (same(section, k.section) && same(key, k.name)) return true;
  return false;
}

std::optional<std::string> setting_value_refusal(const std::string& section, const std::string& key,
                                                 const std::string& value) {
  for (const Key& k : keys()) {
    if (strcasecmp(section.c_str(), k.section) != 0 || strcasecmp(key.c_str(), k.name) != 0) continue;
    if (std::holds_alternative<std::string TSimParams::*>(k.field)) {
      // The file holds a value on one line; what followed a line break would be lost.
      if (value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) return std::nullopt;
      return section + "." + key + " is one line of text, not '" + value + "'";
    }
    const std::optional<long long> v = file_integer(value);
    if (!v) return not_an_integer_message(value);
    return std::visit(
        [&](auto member) -> std::optional<std::string> {
          using T = std::remove_reference_t<decltype(std::declval<TSimParams&>().*member)>;
          if constexpr (std::is_same_v<T, bool>) {
            // The desktop takes any non-zero number for "on"; 1 and 2 would be
            // one model under two names.
            if (*v != 0 && *v != 1) return section + "." + key + " is a switch, 0 or 1, not " + value;
          } else if constexpr (std::is_integral_v<T>) {
            constexpr long long lowest = std::numeric_limits<T>::min(), highest = std::numeric_limits<T>::max();
            if (*v < lowest || *v > highest)
              return section + "." + key + " holds " + std::to_string(lowest) + " to " + std::to_string(highest) +
                     ", not " + value;
          }
          return std::nullopt;
        },
        k.field);
  }
  return "'" + section + "." + key + "' is not a key of the settings file";
}

LoadedSettings read_settings(const IniFile& ini, TSimParams& params) {
  LoadedSettings loaded;
  loaded.first_time = read_integer(ini, "Init", "first_time", 1) != 0;
  for (const Key& k : keys()) read_key(ini, k, params);
  for (int i = 0; i < 4; ++i) {
    const long long v = read_integer(ini, kNewAgentSection, kNewAgentKeys[i], 5);
    loaded.new_agent[i] = v >= 0 && v <= 10 ? static_cast<int>(v) : -1;
  }
  return loaded;
}

SettingsSaved save_settings(const std::filesystem::path& path, const TSimParams& params, const OptionsModel& dialog,
                            const NewAgentPositions& new_agent) {
  SettingsSaved saved;
  IniFile ini;
  ini.load(path);  // unknown sections and keys stay as they are
  // A file that is there but could not be read would lose what it holds:
  // the program sets it aside at start-up, and a save never writes over it.
  if (!ini.read_error().empty()) {
    saved.error = path.string() + ": " + ini.read_error();
    return saved;
  }
  ini.set_value("Init", "first_time", "0");
  bool complete = true;
  for (const Key& k : keys()) {
    const std::optional<std::string> v = saved_value(k, params, dialog);
    if (!v) {
      complete = false;
      break;
    }
    ini.set_value(k.section, k.name, *v);
  }
  if (complete)
    for (int i = 0; i < 4; ++i) ini.set_value(kNewAgentSection, kNewAgentKeys[i], std::to_string(new_agent[i]));
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  saved.complete = complete;
  saved.error = ini.save(path);
  return saved;
}

SetAside set_aside_unreadable_settings(const std::filesystem::path& file) {
  SetAside out;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path bad = file;
    bad += n == 1 ? ".bad" : ".bad" + std::to_string(n);
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0) {
      out.kept_as = bad;
      return out;
    }
    if (errno != EEXIST) {
      out.error = std::strerror(errno);
      return out;
    }
  }
  out.error = "too many earlier copies beside it";
  return out;
}

std::optional<std::string> reset_setting_to_default(TSimParams& params, const std::string& section,
                                                    const std::string& key) {
  for (const Key& k : keys()) {
    if (strcasecmp(section.c_str(), k.section) != 0 || strcasecmp(key.c_str(), k.name) != 0) continue;
    read_key(IniFile(), k, params);  // a file without the key
    return written_value(k, params);
  }
  return std::nullopt;
}

std::vector<SettingValue> setting_values(const TSimParams& params) {
  std::vector<SettingValue> out;
  for (const Key& k : keys()) out.push_back({k.section, k.name, written_value(k, params)});
  return out;
}

}  // namespace kivra
