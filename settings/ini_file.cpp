#include "settings/ini_file.h"

// Only the 8-bit CSimpleIniA is used: no wide-character conversion library.
// The Debian header keeps its template bodies behind SI_IMPLEMENTATION (its
// shared library is built with ICU); this file instantiates them itself.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace kivra {

struct IniFile::Data {
  CSimpleIniA ini;  // names compared without regard to case
};

IniFile::IniFile() : data_(std::make_unique<Data>()) {
  data_->ini.SetUnicode(false);   // plain 8-bit text, bytes kept as they are
  data_->ini.SetMultiKey(false);  // a written key replaces its value in place
  data_->ini.SetSpaces(false);    // "key=value"
}

IniFile::~IniFile() = default;

bool IniFile::load(const std::filesystem::path& path) {
  data_->ini.Reset();
  return data_->ini.LoadFile(path.c_str()) >= 0;
}

std::optional<std::string> IniFile::value(const std::string& section, const std::string& key) const {
  const char* v = data_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return std::nullopt;
  return std::string(v);
}

void IniFile::set_value(const std::string& section, const std::string& key, const std::string& value) {
  data_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

bool IniFile::save(const std::filesystem::path& path) const {
  return data_->ini.SaveFile(path.c_str(), false) >= 0;
}

}  // namespace kivra
