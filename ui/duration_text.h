#pragma once
// A span of time as the study's windows write it: "42 s", "3 min 5 s", "2 h 10 min".

#include <QString>

namespace kivra::ui {

QString duration_text(qint64 ms);

}  // namespace kivra::ui
