#pragma once
// The desktop program in a test: its settings file in a temporary folder, and
// desktop services that record message boxes and dialogs instead of waiting
// for a user, so that no test ever blocks on a modal box.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdlib.h>
#include <ostream>
#include <string>

#include "temp_folder.h"
#include "ui/about_box.h"
#include "ui/desktop.h"
#include "ui/desktop_services.h"
#include "ui/history_window.h"
#include "ui/main_window.h"
#include "ui/news_window.h"
#include "ui/options_dialog.h"
#include "ui/world_window.h"

// Failed comparisons of texts show the texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kivra::ui::testing {

using kivra::testing::TempFolder;

class RecordingServices : public DesktopServices {
 public:
  void show_message(QWidget*, const QString& text, const QWidget* about) override {
    messages << text;
    message_fields << about;
  }
  // A question is answered with the next of `answers` (-1 when none is left:
  // the box closed).
  int ask(QWidget*, const QString& text, const QStringList& choices) override {
    questions << text;
    question_choices << choices;
    return answers.isEmpty() ? -1 : answers.takeFirst();
  }
  // A dialog is shown without a modal loop, so the test can go on and use it.
  int exec_modal(QDialog& dialog) override {
    dialogs << dialog.objectName();
    if (show_dialogs) dialog.show();
    return QDialog::Accepted;
  }
  // The file dialog answers with `save_answer`: a path, or empty for Cancel.
  QString save_file_name(QWidget* parent, const QString& caption, const QString& suggested_name,
                         const QString&) override {
    save_dialogs << SaveDialog{parent, caption, suggested_name};
    return save_answer;
  }
  // The open dialog answers with `open_answer`: a path, or empty for Cancel.
  QString open_file_name(QWidget*, const QString& caption, const QString&) override {
    open_dialogs << caption;
    return open_answer;
  }
  // The folder dialog answers with `folder_answer`.
  QString folder_name(QWidget*, const QString& caption, const QString&) override {
    folder_dialogs << caption;
    return folder_answer;
  }
  void open_url(const QUrl& url) override { urls << url.toString(); }
  // Nothing is opened or started; what would have been is recorded.
  void open_document(const QString& path, std::function<void()> unopened) override {
    documents << path;
    if (!documents_open) unopened();
  }
  bool start_program(const QString& program, const QStringList& arguments) override {
    programs << (QStringList{program} + arguments);
    return programs_start;
  }
  void play_end_of_run_tone() override { ++tones; }
  // The study window's report is written by the built program, not this one.
  QString program_file() const override { return KIVRA_PROGRAM; }

  struct SaveDialog {
    QWidget* parent;
    QString caption;
    QString suggested_name;
  };
  QStringList messages;
  QList<const QWidget*> message_fields;  // the field each message was about, if any
  QStringList questions;
  QList<QStringList> question_choices;
  QList<int> answers;
  QStringList dialogs;
  QList<SaveDialog> save_dialogs;
  QString save_answer;
  QStringList open_dialogs;
  QString open_answer;
  QStringList folder_dialogs;
  QString folder_answer;
  QStringList urls;
  QStringList documents;
  QList<QStringList> programs;  // each: the program, then its arguments
  bool documents_open = true;   // false: the desktop has no application for a document
  bool programs_start = true;   // false: no program of that name to start
  bool show_dialogs = true;
  int tones = 0;                // end-of-run tones played
};

// An environment variable set for the object's time and put back after it.
class SetVariable {
 public:
  SetVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~SetVariable() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  SetVariable(const SetVariable&) = delete;
  SetVariable& operator=(const SetVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A German user's environment (LC_ALL=de_DE.UTF-8) for the object's time,
// the locale compiled into `dir` so that the machine needs none installed;
// not ready when localedef cannot compile it here. The program and the
// kivra-batch it starts take their decimal comma from it.
class GermanLocale {
 public:
  explicit GermanLocale(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path compiled = dir / "de_DE.UTF-8";
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", QString::fromStdString(compiled.string())});
    localedef.waitForFinished(60000);
    if (!std::filesystem::exists(compiled)) return;
    locpath_.emplace("LOCPATH", dir.string());
    lc_all_.emplace("LC_ALL", "de_DE.UTF-8");
  }
  bool ready() const { return lc_all_.has_value(); }

 private:
  std::optional<SetVariable> locpath_, lc_all_;
};

class DesktopTest : public ::testing::Test {
 protected:
  std::filesystem::path settings_path() const { return dir_ / "kivraopt.ini"; }

  // A settings file of a program that has run before, with these lines added.
  void write_settings(const std::string& lines) {
    QFile f(QString::fromStdString(settings_path().string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(("[Init]\nfirst_time=0\n" + lines).c_str());
  }

  std::string settings_text() const {
    QFile f(QString::fromStdString(settings_path().string()));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return f.readAll().toStdString();
  }

  Desktop& start() {
    desktop_ = std::make_unique<Desktop>(services_, settings_path());
    desktop_->start();
    return *desktop_;
  }

  // The run's seed, chosen in the options dialog as a user chooses it.
  void choose_seed(int seed) {
    QTest::mouseClick(main_window().options_button(), Qt::LeftButton);
    auto* choose = options().findChild<QRadioButton*>("RadioButton4");
    options().pages()->setCurrentWidget(options().page(OptionsPage::general_1));
    QTest::mouseClick(choose, Qt::LeftButton, {}, QPoint(4, choose->height() / 2));
    QLineEdit* e = options().field(OptionsField::seed);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::number(seed));
    QTest::mouseClick(options().findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    ASSERT_TRUE(sim().params.choose_seed);
    ASSERT_EQ(sim().params.seed, seed);
  }

  Desktop& desktop() { return *desktop_; }
  MainWindow& main_window() { return desktop_->main_window(); }
  OptionsDialog& options() { return desktop_->options_dialog(); }
  Simulation& sim() { return desktop_->sim(); }

  TempFolder dir_{"kivra-desktop"};
  RecordingServices services_;
  std::unique_ptr<Desktop> desktop_;
};

// Runs the steps one after the other from inside a run, each at the next
// point where the run lets events through; a step may ask for the run to be
// stopped by returning. A last-resort stop keeps a faulty run from hanging.
class DuringRun {
 public:
  explicit DuringRun(Simulation& sim) : sim_(sim) {}

  DuringRun& then(std::function<void()> step) {
    steps_.push_back(std::move(step));
    return *this;
  }

  // Schedules the steps; the caller then starts the run.
  void arm() {
    next(0);
    QTimer::singleShot(30000, &context_, [this] { sim_.stop_requested = true; });
  }

  int steps_done() const { return done_; }

 private:
  void next(std::size_t i) {
    if (i >= steps_.size()) return;
    QTimer::singleShot(0, &context_, [this, i] {
      steps_[i]();
      ++done_;
      next(i + 1);
    });
  }

  Simulation& sim_;
  std::vector<std::function<void()>> steps_;
  int done_ = 0;
  QObject context_;  // pending steps die with this object
};

}  // namespace kivra::ui::testing
