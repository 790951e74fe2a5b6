/*
 * Writes a byte count in megabytes of 10^6 with one decimal: 4,230,000 bytes gives "4.2 MB".
 */
#include "ui/size_text.h"

namespace kivra::ui {

QString megabytes_text(uint64_t bytes) { return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + " MB"; }

}  // namespace kivra::ui
