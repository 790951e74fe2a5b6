#pragma once
// The settings file kivraopt.ini: every run parameter that has a key, read at
// start-up and written when the program closes. Keys missing from the file,
// and int or bool values that are not integers, take the key's default; an
// integer is stored with its field's width, so 200 in an 8-bit field wraps to
// -56. A save changes only the lines of the keys it writes and adds the
// missing ones; every other line of the file stays as it was.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/params.h"

namespace kivra {

class IniFile;
class OptionsModel;

// The file's name.
inline constexpr const char* kSettingsFileName = "kivraopt.ini";

// Where the settings live for a program started from `executable_dir`: in
// the file beside the program when it is there and can be written, or when
// it is not there and the program's folder can be written and is not a
// system folder (under /usr or /opt); otherwise in $XDG_CONFIG_HOME/kivra/
// (~/.config/kivra/ when XDG_CONFIG_HOME is unset or not an absolute path),
// so that an installed or shared program keeps each user's settings and
// never loses them to a file it cannot save.
struct SettingsPlace {
  SettingsPlace() = default;
  SettingsPlace(std::filesystem::path settings) : file(std::move(settings)) {}  // NOLINT: a path is a place

  std::filesystem::path file;  // read at start-up, saved at the close
  // The settings file beside the program that cannot be written, whose
  // values a first start in the user's folder begins from.
  std::optional<std::filesystem::path> starting_values;

  // The file a start reads: `file` once it exists, else the starting values.
  std::filesystem::path read_from() const;
};
SettingsPlace settings_place(const std::filesystem::path& executable_dir);

// The settings file that a program started from `executable_dir` reads.
std::filesystem::path settings_file_path(const std::filesystem::path& executable_dir);

// The positions of the new-agent window's lists "Boldness", "Vengefulness",
// "Gratefulness", "Remembrance" (0..10; -1: nothing selected).
using NewAgentPositions = std::array<int, 4>;

// What a read brings besides the parameters.
struct LoadedSettings {
  bool first_time = true;  // Init/first_time: the program has never saved its settings
  NewAgentPositions new_agent{5, 5, 5, 5};
};

// Reads every key into `params`. Keyless fields (choose_seed, seed, the
// pictures, show_bold_veng) are left as they are. A missing file behaves as an empty one.
LoadedSettings read_settings(const std::filesystem::path& path, TSimParams& params);
// The same from a file already in memory (kivra-batch edits it before reading).
LoadedSettings read_settings(const IniFile& ini, TSimParams& params);

// Whether the section and key name a key that the program reads (letter case
// ignored); the new-agent lists and first_time are not parameters.
bool is_settings_key(const std::string& section, const std::string& key);

// An integer as the file holds it: decimal, or hexadecimal after "0x" (either
// case) when longer than two characters; nothing for any other text.
std::optional<long long> settings_file_integer(const std::string& text);

// Why a value cannot be stored by its key as given, where the desktop's
// reading of the file would quietly take the default or wrap the number: a
// text that is not an integer for an int or bool key, a switch (bool key)
// other than 0 or 1, a number that the key's field cannot hold, or a text of
// more than one line for a text key (the file keeps a value on one line).
// Nothing when it can. kivra-batch applies it to --set, --sweep and, unless
// asked to read the file leniently, to the settings file's values.
std::optional<std::string> setting_value_refusal(const std::string& section, const std::string& key,
                                                 const std::string& value);

// Writes first_time as 0 and every key in its order: the parameters, except
// ini_n_agents from the "Number of Agents:" field, delay from the number shown
// in the delay list and mutation from the "Mutation Rate:" text, and the
// new-agent lists' positions. Each key replaces its line in its section (of a
// key given twice, the line whose value is read), or is added at the end of
// its section, a missing section at the end of the file, in the order written;
// comments, unknown keys and sections, spacing and line ends stay as they are. A field that is not a number stops the save at
// its key; the keys before it are written. Creates the file's folder when
// needed. The new file is written beside the old one and then replaces it, so
// a failed save leaves the old file as it was; a file that exists but cannot
// be read is not replaced (what it holds would be lost).
struct SettingsSaved {
  bool complete = false;  // every key was written
  std::string error;      // the file and the system's reason when it could not be written
  explicit operator bool() const { return complete && error.empty(); }
};
SettingsSaved save_settings(const std::filesystem::path& path, const TSimParams& params, const OptionsModel& dialog,
                            const NewAgentPositions& new_agent);

// A settings file that cannot be read is moved out of the way before any
// save could write over it: renamed to FILE.bad, or FILE.bad2, FILE.bad3, ...
// when an earlier one is there (never over it). `kept_as` is its new name;
// `error` the system's reason when it could not be moved.
struct SetAside {
  std::filesystem::path kept_as;
  std::string error;
};
SetAside set_aside_unreadable_settings(const std::filesystem::path& file);

// One key of the file and the value it stores, as text in the file's form.
struct SettingValue {
  std::string section;
  std::string key;
  std::string value;
};

// Gives the key's parameter its default, as a file without the key would,
// and returns that default as the file writes it; nothing for a key the file
// does not have.
std::optional<std::string> reset_setting_to_default(TSimParams& params, const std::string& section,
                                                    const std::string& key);

// The keyed parameters as the file writes them, in the file's order (without
// first_time and the new-agent lists); for reports of what changed.
std::vector<SettingValue> setting_values(const TSimParams& params);

}  // namespace kivra
