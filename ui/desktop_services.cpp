#include "ui/desktop_services.h"

#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include "ui/end_of_run_tone.h"

namespace kivra::ui {

void DesktopServices::show_message(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  box.exec();
}

int DesktopServices::exec_modal(QDialog& dialog) { return dialog.exec(); }

void DesktopServices::open_url(const QUrl& url) { QDesktopServices::openUrl(url); }

bool DesktopServices::open_document(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool DesktopServices::start_program(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

void DesktopServices::play_end_of_run_tone() { ui::play_end_of_run_tone(); }

}  // namespace kivra::ui
