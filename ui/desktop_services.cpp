#include "ui/desktop_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

#include "ui/end_of_run_tone.h"

namespace kivra::ui {

namespace {

bool on_screen(const QWidget* w) { return w && w->isVisible(); }

// A box or dialog without an owner on screen is a window of its own to the
// window manager, which may put it under the program's windows that stay on
// top; one transient for a window of the program is kept above that window.
void belong_to(QWidget& box, QWidget* owner) {
  if (!owner || owner == &box) return;
  box.winId();  // the box's window exists from here on
  if (QWindow* handle = box.windowHandle()) handle->setTransientParent(owner->windowHandle());
}

}  // namespace

QWidget* DesktopServices::owner_for(const QWidget* asked) const {
  if (QWidget* modal = QApplication::activeModalWidget(); on_screen(modal)) return modal;
  if (asked && on_screen(asked->window())) return asked->window();
  if (on_screen(main_window_)) return main_window_;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (on_screen(w) && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) return w;
  return nullptr;
}

void DesktopServices::show_message(QWidget* parent, const QString& text, const QWidget* about) {
  QWidget* owner = owner_for(parent);
  QMessageBox box(QMessageBox::Information, kProgramName, text, QMessageBox::Ok, owner);
  box.adjustSize();
  const QWidget* centre_on = parent && on_screen(parent->window()) ? parent->window() : owner;
  QRect at(QPoint(), box.size());
  if (centre_on) at.moveCenter(centre_on->frameGeometry().center());
  if (about && about->isVisible()) {
    // Below the field, else above it, so that the user sees what is meant.
    const QRect field(about->mapToGlobal(QPoint()), about->size());
    if (at.intersects(field.adjusted(-4, -4, 4, 4))) {
      const QRect screen = about->screen() ? about->screen()->availableGeometry() : QRect();
      const int below = field.bottom() + 12;
      if (screen.isNull() || below + at.height() + 40 <= screen.bottom()) at.moveTop(below);
      else at.moveBottom(field.top() - 40);
    }
  }
  if (centre_on || about) box.move(at.topLeft());
  belong_to(box, owner);
  box.exec();
}

int DesktopServices::ask(QWidget* parent, const QString& text, const QStringList& answers) {
  QWidget* owner = owner_for(parent);
  QMessageBox box(QMessageBox::Question, kProgramName, text, QMessageBox::NoButton, owner);
  QList<QAbstractButton*> buttons;
  for (const QString& a : answers) buttons << box.addButton(a, QMessageBox::AcceptRole);
  if (!buttons.isEmpty()) box.setEscapeButton(buttons.last());
  box.adjustSize();
  const QWidget* centre_on = parent && on_screen(parent->window()) ? parent->window() : owner;
  if (centre_on) {
    QRect at(QPoint(), box.size());
    at.moveCenter(centre_on->frameGeometry().center());
    box.move(at.topLeft());
  }
  belong_to(box, owner);
  box.exec();
  return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

int DesktopServices::exec_modal(QDialog& dialog) {
  QWidget* owner = owner_for(nullptr);
  // The dialogs open in the middle of the screen the first time, not over
  // the window they belong to; later where the user last left them.
  if (!dialog.testAttribute(Qt::WA_Moved)) {
    dialog.adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QMargins frame = owner && owner->windowHandle() ? owner->windowHandle()->frameMargins() : QMargins();
    if (screen) dialog.move(screen->availableGeometry().center() - QRect(QPoint(), dialog.size().grownBy(frame)).center());
  }
  belong_to(dialog, owner);
  return dialog.exec();
}

QString DesktopServices::save_file_name(QWidget* parent, const QString& caption, const QString& suggested_name,
                                       const QString& filter) {
  const QString folder = last_file_folder_.isEmpty() ? QDir::currentPath() : last_file_folder_;
  // Qt's own dialog, not the desktop's: as a child of the program's window
  // it is that window's transient, which the window manager keeps above the
  // windows that stay on top; a dialog of another process is not held there.
  QFileDialog dialog(owner_for(parent), caption, QDir(folder).filePath(suggested_name), filter);
  dialog.setObjectName("SaveFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QFileInfo(suggested_name).suffix());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().first();
  last_file_folder_ = QFileInfo(path).absolutePath();
  return path;
}

QString DesktopServices::open_file_name(QWidget* parent, const QString& caption, const QString& filter) {
  const QString folder = last_file_folder_.isEmpty() ? QDir::currentPath() : last_file_folder_;
  // Qt's own dialog, above the program's windows, as for a save.
  QFileDialog dialog(owner_for(parent), caption, folder, filter);
  dialog.setObjectName("OpenFileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().first();
  last_file_folder_ = QFileInfo(path).absolutePath();
  return path;
}

QString DesktopServices::folder_name(QWidget* parent, const QString& caption, const QString& start) {
  QFileDialog dialog(owner_for(parent), caption, start.isEmpty() ? QDir::currentPath() : start);
  dialog.setObjectName("FolderDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void DesktopServices::open_url(const QUrl& url) { QDesktopServices::openUrl(url); }

void DesktopServices::open_document(const QString& path, std::function<void()> unopened) {
  // The desktop's opener tells by its exit status whether an application
  // took the file; Qt's own request says only whether it was handed on.
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) unopened();
    return;
  }
  auto* process = new QProcess(qApp);
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  QObject::connect(process, &QProcess::finished, process, [process, unopened](int code, QProcess::ExitStatus status) {
    process->deleteLater();
    if (status != QProcess::NormalExit || code != 0) unopened();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, unopened](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    process->deleteLater();
    unopened();
  });
  process->start(opener, {path});
}

QString DesktopServices::program_file() const { return QCoreApplication::applicationFilePath(); }

bool DesktopServices::start_program(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

void DesktopServices::play_end_of_run_tone() { ui::play_end_of_run_tone(); }

}  // namespace kivra::ui
