#include "drawing/world_picture_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include "engine/simulation.h"
#include "engine/table_error.h"
#include "engine/table_file.h"

namespace kivra::drawing {

std::string world_picture_path(const Simulation& sim) {
  const std::string name = sim.params.image_name + "_" + std::to_string(sim.cycle) + ".bmp";
  return table_path(sim.output, name.c_str());
}

std::string WorldPictureWriter::save_world_picture(const Simulation& sim) {
  picture_.fit_to(sim.params);
  picture_.paint_world(sim);

  const std::string path = world_picture_path(sim);
  // The bitmap is made in memory, then written with the same checked writes
  // as the tables, so that a failure names the file and the system's reason.
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "bmp");
  if (!writer.write(picture_.image())) throw TableError(path, writer.errorString().toStdString());
  TableFile file(create_table(path), path);
  file.put(std::string_view(bmp.constData(), static_cast<std::size_t>(bmp.size())));
  file.close();
  return path;
}

}  // namespace kivra::drawing
