// The Study menu and the study dialog: a study file opened shows its swept
// keys ticked under the options' labels and saves back as the same text; a
// bad file is named by line and key; values are read as a study file reads
// them, and a combination no run could start with is named before anything
// runs.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTreeWidget>

#include "desktop_fixture.h"
#include "study/study_file.h"
#include "ui/study_dialog.h"
#include "ui/study_menu.h"
#include "ui/study_runs_model.h"
#include "ui/study_window.h"

namespace kivra::ui::testing {
namespace {

using kivra::testing::read_file;
using kivra::testing::write_file;

class StudyDialogTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("");
    start();
  }
  StudyMenu& menu() { return *main_window().study_menu(); }
  StudyDialog& dialog() { return *menu().dialog(); }
  void trigger(const char* action) { main_window().findChild<QAction*>(action)->trigger(); }
  // A row ticked and given values, as the user does it.
  void vary(const char* key, const QString& values) {
    QTreeWidgetItem* row = dialog().row_of(key);
    ASSERT_TRUE(row) << key;
    row->setCheckState(0, Qt::Checked);
    row->setText(2, values);
  }
};

TEST_F(StudyDialogTest, AStudyFileOpensUnderTheOptionsLabelsAndSavesBackAsTheSameText) {
  const std::filesystem::path example = std::filesystem::path(KIVRA_SOURCE_DIR) / "examples" /
                                        "norms_against_metanorms.kivrastudy";
  services_.open_answer = QString::fromStdString(example.string());
  trigger("OpenStudyMenu");
  ASSERT_EQ(services_.dialogs, QStringList{"StudyDialog"});
  QTreeWidgetItem* metanorms = dialog().row_of("ca.metanorms");
  EXPECT_EQ(metanorms->text(0), "Metanorms");
  EXPECT_EQ(metanorms->parent()->text(0), "Collective Action");
  EXPECT_EQ(metanorms->checkState(0), Qt::Checked);
  EXPECT_EQ(metanorms->text(2), "0,1");
  QTreeWidgetItem* punished = dialog().row_of("ca.punishment");
  EXPECT_EQ(punished->text(0), "Cost of being punished");
  EXPECT_EQ(punished->text(2), "2..8 step 3");
  // A key not varied shows its value in the study's embedded settings.
  EXPECT_EQ(dialog().row_of("general.w_width")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog().row_of("general.w_width")->text(2), "20");
  EXPECT_EQ(dialog().runs_label()->text(), "18");

  const std::filesystem::path saved = dir_ / "again.kivrastudy";
  services_.save_answer = QString::fromStdString(saved.string());
  trigger("SaveStudyAsMenu");
  const study::ReadStudy original = study::read_study_file(example);
  ASSERT_TRUE(original.study);
  EXPECT_EQ(read_file(saved), study::study_text(*original.study));
}

// Estimate times a trial of the study's first point off the windows' thread
// and writes the time and disk of the whole study; the study's folder is not
// made by it. A study with a value no run could start with is named instead.
TEST_F(StudyDialogTest, EstimateTimesATrialAndScalesItToTheStudy) {
  services_.open_answer = QString::fromStdString(
      (std::filesystem::path(KIVRA_SOURCE_DIR) / "examples" / "norms_against_metanorms.kivrastudy").string());
  trigger("OpenStudyMenu");
  dialog().findChild<QSpinBox*>("StudyCoresBox")->setValue(1);
  dialog().findChild<QLineEdit*>("StudyFolderEdit")->setText(QString::fromStdString((dir_ / "norms").string()));
  QSignalSpy estimated(&dialog(), &StudyDialog::estimated);
  dialog().findChild<QPushButton*>("StudyEstimateButton")->click();
  EXPECT_EQ(dialog().estimate_label()->text(), "timing a trial run…");
  ASSERT_TRUE(estimated.wait(60000)) << "no estimate within a minute";
  const QString text = dialog().estimate_label()->text();
  EXPECT_TRUE(QRegularExpression(R"(^(under 1 s|about \d+ s|about \d+ min \d+ s|about \d+ h \d+ min) for 18 runs on 1 core, about \d+\.\d MB$)")
                  .match(text)
                  .hasMatch())
      << text.toStdString();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "norms"));
  // The study window, before any of its runs is done, says the disk the trial measured.
  const QString megabytes = QRegularExpression(R"(\d+\.\d MB$)").match(text).captured();
  dialog().run_click();
  ASSERT_TRUE(menu().study_window());
  EXPECT_EQ(menu().study_window()->disk_label()->text(), "Disk: about " + megabytes + " (estimated from a trial run)");
  menu().stop_study_and_wait();
  // Changing the study drops the estimate of the study it was.
  dialog().replicates_box()->setValue(4);
  EXPECT_EQ(dialog().estimate_label()->text(), "");

  vary("general.w_width", "3");
  dialog().findChild<QPushButton*>("StudyEstimateButton")->click();
  EXPECT_FALSE(dialog().estimating());
  EXPECT_FALSE(dialog().problem_label()->text().isEmpty());
  EXPECT_EQ(dialog().estimate_label()->text(), "");
}

TEST_F(StudyDialogTest, ABadStudyFileIsNamedByLineAndKeyAndOpensNothing) {
  const std::filesystem::path bad = dir_ / "bad.kivrastudy";
  write_file(bad, "[study]\nreplicates = 2\n[sweep]\npd.XX = 1,2\n");
  services_.open_answer = QString::fromStdString(bad.string());
  trigger("OpenStudyMenu");
  EXPECT_TRUE(services_.dialogs.isEmpty());
  ASSERT_EQ(services_.messages.size(), 1);
  EXPECT_EQ(services_.messages[0], "The study cannot be opened: " + QString::fromStdString(bad.string()) +
                                       ": line 4: pd.XX: 'pd.XX' is not a key of the settings file");
}

TEST_F(StudyDialogTest, ValuesAreCheckedAsTheOptionsCheckThemBeforeAnythingRuns) {
  trigger("NewStudyMenu");
  ASSERT_EQ(services_.dialogs, QStringList{"StudyDialog"});
  // A new study is one run of the options as they are.
  EXPECT_EQ(dialog().runs_label()->text(), "1");
  vary("ca.metanorms", "0,1");
  vary("ca.punishment", "2..8 step 3");
  dialog().replicates_box()->setValue(3);
  EXPECT_EQ(dialog().runs_label()->text(), "18");
  EXPECT_EQ(dialog().problem_label()->text(), "");

  struct Case {
    const char* key;
    const char* values;
    const char* problem;  // the start of what the dialog says
  } cases[] = {
      // As a study file reads them, at once.
      {"ca.enf_c", "2,02", "Enforcement cost (ca.enf_c): 2 and 02 are the same value"},
      {"ca.enf_c", "", "Enforcement cost (ca.enf_c): an empty list"},
      {"pd.DC", "4,200", "DC (pd.DC): pd.DC holds -128 to 127, not 200"},
      // As the options check them, on Check.
      {"ca.v_vr", "1,6", "The study: ca.v_vr: "},
      {"pd.CC", "1,9", "The study: pd.CC: "},
  };
  for (const Case& c : cases) {
    vary(c.key, c.values);
    dialog().check_click();
    EXPECT_TRUE(dialog().problem_label()->text().startsWith(c.problem))
        << c.key << "=" << c.values << ": " << dialog().problem_label()->text().toStdString();
    dialog().row_of(c.key)->setCheckState(0, Qt::Unchecked);
  }
  // Each value alone can start a run, but not every combination.
  vary("pd.DC", "6,4");
  vary("pd.CC", "3,5");
  dialog().check_click();
  EXPECT_TRUE(dialog().problem_label()->text().startsWith("No run could start with pd.DC=4 pd.CC=5 ca.metanorms=0 ca.punishment=2: "))
      << dialog().problem_label()->text().toStdString();
  // Running says so too, and runs nothing.
  dialog().run_click();
  EXPECT_TRUE(services_.messages.isEmpty());
  dialog().row_of("pd.CC")->setCheckState(0, Qt::Unchecked);
  auto* folder = dialog().findChild<QLineEdit*>("StudyFolderEdit");
  folder->clear();
  dialog().run_click();
  EXPECT_TRUE(dialog().problem_label()->text().startsWith("Give the study's folder"))
      << dialog().problem_label()->text().toStdString();
  EXPECT_FALSE(menu().study_window());
  // With a folder, the study runs in its window, the dialog closed.
  folder->setText(QString::fromStdString((dir_ / "study").string()));
  dialog().run_click();
  ASSERT_TRUE(menu().study_window());
  EXPECT_FALSE(dialog().isVisible());
  EXPECT_EQ(menu().study_window()->total_runs(), 36u);
  EXPECT_EQ(menu().study_window()->runs()->rowCount(), 36);
  menu().stop_study_and_wait();
}

}  // namespace
}  // namespace kivra::ui::testing
