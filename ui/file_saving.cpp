#include "ui/file_saving.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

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
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(contents) != contents.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) return file.errorString();
  return {};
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
