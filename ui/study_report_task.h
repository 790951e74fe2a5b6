#pragma once
// The report of a study folder written while the windows go on: the program
// is started again without windows (`kivra --write-report DIR`, an argument
// list, no shell), and kivra-batch's own report code writes the page there.
// Qt Charts draws only on a process's GUI thread, so in this process the
// windows would wait seconds for a large study's charts; and a process of its
// own draws them with the font and resolution kivra-batch draws with, not
// the user's, so the page is the one kivra-batch --report writes, byte for
// byte.

#include <QObject>
#include <QString>
#include <filesystem>

#include "report/study_report.h"

class QProcess;

namespace kivra::ui {

class StudyReportTask : public QObject {
  Q_OBJECT
 public:
  // `program`: this program's file, which is started with --write-report.
  StudyReportTask(QString program, std::filesystem::path dir, QObject* parent = nullptr);
  // A report still under way is ended; the next one clears what it left.
  ~StudyReportTask() override;

  // Starts writing; nothing happens while a report is under way.
  void start();
  bool under_way() const { return process_ != nullptr; }

 signals:
  // The report written, or why not.
  void finished(const kivra::batch::WrittenReport& report);

 private:
  void process_ended(bool ran, int exit_code);

  QString program_;
  std::filesystem::path dir_;
  QProcess* process_ = nullptr;
};

// What became of a report, from what `kivra --write-report` said and its
// exit code (`ran`: it ran to its exit rather than failing to start or
// being killed).
batch::WrittenReport written_report_of(const std::filesystem::path& dir, bool ran, int exit_code,
                                       const QString& said, const QString& complained);

}  // namespace kivra::ui
