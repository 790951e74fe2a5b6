/*
 * Runs the report writer as a child process of this program and turns what it printed into a
 * WrittenReport. start launches the program with --write-report and the folder; the process's
 * finished signal, or its failure to start, leads to process_ended, which reads both output
 * streams, parses them with written_report_of and emits finished. process_ is also the under-way
 * flag, cleared before the result is read.
 */
#include "ui/study_report_task.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include "study/study_folder.h"

namespace kivra::ui {

namespace {

constexpr const char* kReportOption = "--write-report";
const QString kBatchPrefix = "kivra-batch: ";
const QString kLeftOut = "kivra-batch: left out of the report: ";

}  // namespace

StudyReportTask::StudyReportTask(QString program, std::filesystem::path dir, QObject* parent)
    : QObject(parent), program_(std::move(program)), dir_(std::move(dir)) {}

// The child's signals are disconnected first, so process_ended does not run while this object is
// destroyed; the child is then killed and waited for up to five seconds.
StudyReportTask::~StudyReportTask() {
  if (!process_) return;
  process_->disconnect(this);
  process_->kill();
  process_->waitForFinished(5000);
}

void StudyReportTask::start() {
  if (process_) return;
  process_ = new QProcess(this);
  connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    process_ended(status == QProcess::NormalExit, code);
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Other errors, such as a crash, are followed by QProcess::finished, so only a failure to
    // start is handled here, marked by exit code -1.
    if (error == QProcess::FailedToStart) process_ended(false, -1);
  });
  process_->start(program_, {kReportOption, QString::fromStdString(dir_.string())});
}

void StudyReportTask::process_ended(bool ran, int exit_code) {
  QProcess* process = process_;
  process_ = nullptr;
  batch::WrittenReport report =
      written_report_of(dir_, ran, exit_code, QString::fromLocal8Bit(process->readAllStandardOutput()),
                        QString::fromLocal8Bit(process->readAllStandardError()));
  // A failure to start replaces the parsed reason with QProcess's own error text.
  if (!ran && exit_code == -1)
    report.why = program_.toStdString() + " could not be started to write the report: " +
                 process->errorString().toStdString();
  process->deleteLater();
  emit finished(report);
}

batch::WrittenReport written_report_of(const std::filesystem::path& dir, bool ran, int exit_code,
                                       const QString& said, const QString& complained) {
  batch::WrittenReport report;
  QString why;
  // On stderr, each "left out" line adds its run to left_out; any other line becomes the reason,
  // the last such line winning, with the kivra-batch prefix removed.
  for (const QString& line : complained.split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith(kLeftOut))
      report.left_out.push_back(line.mid(kLeftOut.size()).toStdString());
    else
      why = line.startsWith(kBatchPrefix) ? line.mid(kBatchPrefix.size()) : line;
  }
  // "report of 4 of 18 runs: DIR/report.html"
  static const QRegularExpression written("^report of (\\d+) of (\\d+) runs: ", QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = written.match(said);
  // Success needs a normal exit, code 0 and the summary line; "report of 4 of 18 runs: …" gives 4
  // verified and 18 planned runs.
  if (ran && exit_code == 0 && match.hasMatch()) {
    report.verified_runs = match.captured(1).toULongLong();
    report.planned_runs = match.captured(2).toULongLong();
    report.page = dir / study::kReportPage;
    report.csv_folder = dir / study::kReportFolder;
    return report;
  }
  // Exit code 2 from a normal exit means nothing to report; anything else failed, and the reason
  // falls back to the exit code, or to the process having been killed.
  report.result = ran && exit_code == 2 ? batch::WrittenReport::Result::nothing_to_report
                                        : batch::WrittenReport::Result::failed;
  report.why = !why.isEmpty() ? why.toStdString()
               : ran          ? "the report's process ended with exit code " + std::to_string(exit_code)
                              : "the report's process was killed";
  return report;
}

}  // namespace kivra::ui
