#pragma once
// What the windows ask of the desktop: a message box, a modal dialog, a web
// address or document opened by its default handler, the end-of-run tone. The program uses the
// real ones; a test passes its own so that nothing ever waits on a modal box.

#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

namespace kivra::ui {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // An information box with one OK button; returns once the user closed it.
  virtual void show_message(QWidget* parent, const QString& text);
  // Shows the dialog modally and returns its result.
  virtual int exec_modal(QDialog& dialog);
  virtual void open_url(const QUrl& url);
  // Opens a file with the desktop's default application for it; false when
  // the desktop could not hand it to one.
  virtual bool open_document(const QString& path);
  // Starts a program with these arguments, never through a shell; false when
  // it did not start.
  virtual bool start_program(const QString& program, const QStringList& arguments);
  // The 500 Hz tone of the end of a run (or the system bell); returns at once.
  virtual void play_end_of_run_tone();
};

}  // namespace kivra::ui
