/*
 * Converts milliseconds to text, truncating at each step: 3725000 ms is 3725 s, which shows as "1
 * h 2 min".
 */
#include "ui/duration_text.h"

namespace kivra::ui {

QString duration_text(qint64 ms) {
  const qint64 s = ms / 1000;
  if (s < 60) return QString::number(s) + " s";
  if (s < 3600) return QString::number(s / 60) + " min " + QString::number(s % 60) + " s";
  return QString::number(s / 3600) + " h " + QString::number(s % 3600 / 60) + " min";
}

}  // namespace kivra::ui
