#include "ui/file_saving.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <filesystem>
#include <string>

#include "settings/ini_file.h"
#include "ui/desktop_services.h"

namespace kivra::ui {

QString save_file_as(DesktopServices& services, QWidget* parent, const SaveRequest& request, const QByteArray& contents) {
  const QString path = services.save_file_name(parent, request.caption, request.suggested_name, request.filter);
  if (path.isEmpty()) return {};
  const QString reason = write_whole_file(path, contents);
  if (reason.isEmpty()) return path;
  services.show_message(parent, QString("%1 could not be saved to %2: %3.").arg(request.what, path, reason));
  return {};
}

QString write_whole_file(const QString& path, const QByteArray& contents) {
  // The settings' own way of replacing a file: a new file beside it, flushed
  // and renamed over it, with the system's reason when any step fails.
  const std::string reason =
      replace_file(std::filesystem::path(path.toStdString()), std::string(contents.constData(), contents.size()));
  return QString::fromStdString(reason);
}

QByteArray png_of(const QImage& picture) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.write(picture);
  return png;
}

}  // namespace kivra::ui
