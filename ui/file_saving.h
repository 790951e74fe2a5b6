#pragma once
// Saving what a window shows, when the user asks for it: the file name is
// asked through the desktop services (so tests answer it), Cancel writes
// nothing, the file is written whole or not at all, and a file that cannot
// be written is reported in a message that names it and gives the system's
// reason.

#include <QByteArray>
#include <QString>

class QImage;
class QWidget;

namespace kivra::ui {

class DesktopServices;

struct SaveRequest {
  QString what;            // what is saved, as the failure message names it: "The history chart"
  QString caption;         // the file dialog's title
  QString suggested_name;  // a file name without a folder
  QString filter;          // the file dialog's filter, e.g. "PNG pictures (*.png)"
};

// Asks where to save `contents` for a window (`parent`), then writes it.
// Returns the file written, or an empty text when the user cancelled or the
// file could not be written (the user has been told).
QString save_file_as(DesktopServices& services, QWidget* parent, const SaveRequest& request, const QByteArray& contents);

// Writes the bytes to a new file beside `path` and renames it over `path`, so
// that a failed save leaves an existing file as it was. Returns the system's
// reason when it fails, else an empty text.
QString write_whole_file(const QString& path, const QByteArray& contents);

// The picture encoded as PNG, every pixel as it is.
QByteArray png_of(const QImage& picture);

}  // namespace kivra::ui
