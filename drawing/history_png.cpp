#include "drawing/history_png.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include "engine/simulation.h"
#include "engine/table_error.h"
#include "engine/table_file.h"
#include "drawing/history_chart.h"

namespace kivra::drawing {

std::string save_history_chart(const Simulation& sim, const std::filesystem::path& folder) {
  const QImage chart = history_chart_of_run(sim.params, sim.history, sim.history_len);
  const std::string file = (folder / kHistoryChartFile).string();
  // The picture is made in memory and written with the tables' checked
  // writes, so that a full disk is reported, with its reason, instead of
  // leaving a picture cut short.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(chart)) return file + ": " + writer.errorString().toStdString();
  try {
    TableFile out(create_table(file), file);
    out.put(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    out.close();
  } catch (const TableError& e) {
    return e.what();
  }
  return "";
}

}  // namespace kivra::drawing
