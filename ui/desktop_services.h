#pragma once
// What the windows ask of the desktop: a message box, a modal dialog, the name
// of a file to save, a web address or document opened by its default handler,
// the end-of-run tone. The program uses the
// real ones; a test passes its own so that nothing ever waits on a modal box.

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QUrl;
class QWidget;

namespace kivra::ui {

// The program's name, the title of its message boxes.
inline constexpr const char* kProgramName = "Kivra";

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // The window that owns the boxes and dialogs that no other window on
  // screen owns: the main window.
  void set_main_window(QWidget* main_window) { main_window_ = main_window; }
  // An information box with one OK button, titled with the program's name
  // and centred on the window that asked; returns once the user closed it.
  // A box about a field (`about`) opens clear of it, so that the field stays
  // in sight.
  virtual void show_message(QWidget* parent, const QString& text, const QWidget* about = nullptr);
  // A question with these answers, as buttons; returns the index of the one
  // chosen, or -1 when the box was closed without one.
  virtual int ask(QWidget* parent, const QString& text, const QStringList& answers);
  // Shows the dialog modally and returns its result.
  virtual int exec_modal(QDialog& dialog);
  // Asks for the name of a file to save, offering `suggested_name` in the
  // folder of the last save (at first the working folder, where the tables
  // go); an existing file is replaced only when the user confirms. Returns
  // the chosen path, or an empty text when the user cancelled. The dialog
  // belongs to `parent`'s window, above the program's windows.
  virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& suggested_name,
                                 const QString& filter);
  // Asks for an existing file to open, in the folder of the last save or
  // open. Returns its path, or an empty text when the user cancelled.
  virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& filter);
  // Asks for a folder (an existing one, or one to make there), starting in
  // `start`. Returns its path, or an empty text when the user cancelled.
  virtual QString folder_name(QWidget* parent, const QString& caption, const QString& start);
  virtual void open_url(const QUrl& url);
  // Opens a file with the desktop's default application for it; `unopened`
  // runs, perhaps later, when the desktop could not hand it to one.
  virtual void open_document(const QString& path, std::function<void()> unopened);
  // Starts a program with these arguments, never through a shell; false when
  // it did not start.
  virtual bool start_program(const QString& program, const QStringList& arguments);
  // This program's file, which the windows start again without windows for
  // work that must not hold them up (a study's report).
  virtual QString program_file() const;
  // The 500 Hz tone of the end of a run (or the system bell); returns at once.
  virtual void play_end_of_run_tone();

  // The window a box or dialog belongs to, so that the window manager keeps
  // it above the program's windows and it keeps the keyboard: the modal
  // dialog open now, else the window asked for when it is on screen, else
  // the main window, else any window of the program on screen.
  QWidget* owner_for(const QWidget* asked) const;

 private:
  QWidget* main_window_ = nullptr;
  QString last_file_folder_;
};

}  // namespace kivra::ui
