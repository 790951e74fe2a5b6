#pragma once
// An amount of disk as the study's windows write it: "4.2 MB".

#include <QString>
#include <cstdint>

namespace kivra::ui {

QString megabytes_text(uint64_t bytes);

}  // namespace kivra::ui
