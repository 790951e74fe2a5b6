// The designs in the study dialog: a sampled design takes a range per ticked
// setting (with a tick for a logarithmic scale) in place of a list, the
// number of runs follows the design, Save Study As writes the design, the
// common seeds and the ranges as a study file holds them, and Run gives the
// folder kivra-batch gives for that file.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <sstream>

#include "app/batch/batch_main.h"
#include "app/sweep_fixture.h"
#include "desktop_fixture.h"
#include "study/design.h"
#include "study/study_file.h"
#include "ui/study_dialog.h"
#include "ui/study_menu.h"
#include "ui/study_window.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using kivra::testing::read_file;
using kivra::testing::study_folder_differences;

constexpr int kValues = 2, kLog = 3;

class StudyDialogDesignTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("");
    start();
    services_.open_answer = QString::fromStdString(
        (fs::path(KIVRA_SOURCE_DIR) / "examples" / "norms_against_metanorms.kivrastudy").string());
    main_window().findChild<QAction*>("OpenStudyMenu")->trigger();
  }
  StudyDialog& dialog() { return *main_window().study_menu()->dialog(); }
  void choose(study::DesignKind kind, int n) {
    dialog().design_box()->setCurrentIndex(dialog().design_box()->findData(static_cast<int>(kind)));
    dialog().sample_size_box()->setValue(n);
  }
  QTreeWidgetItem* row(const char* key) { return dialog().row_of(key); }
};

TEST_F(StudyDialogDesignTest, ASampledDesignTakesRangesAndItsRunsFollowTheDesign) {
  // The example: metanorms 0,1 against the cost of being punished 2..8 step 3, 3 replicates.
  ASSERT_EQ(dialog().runs_label()->text(), "18");
  EXPECT_FALSE(dialog().sample_size_box()->isEnabled());
  choose(study::DesignKind::sensitivity, 4);
  EXPECT_TRUE(dialog().sample_size_box()->isEnabled());
  // Each ticked row's list becomes the range it spans, on a linear scale.
  EXPECT_EQ(row("ca.metanorms")->text(kValues), "0..1");
  EXPECT_EQ(row("ca.punishment")->text(kValues), "2..8");
  EXPECT_EQ(row("ca.punishment")->checkState(kLog), Qt::Unchecked);
  EXPECT_EQ(dialog().settings_tree()->headerItem()->text(kValues), "Range (LO..HI)");
  EXPECT_EQ(dialog().runs_label()->text(), "48");  // 4 x (2 keys + 2) x 3 replicates

  struct Case {
    const char* what;
    study::DesignKind kind;
    int n, replicates;
    const char* key;
    QString range;
    const char* runs;     // "—" when the dialog names a problem
    const char* problem;  // a part of it
  } const cases[] = {
      {"latin hypercube: N runs a replicate", study::DesignKind::latin_hypercube, 10, 2, nullptr, "", "20", ""},
      {"Sobol: N runs a replicate", study::DesignKind::sobol, 8, 1, nullptr, "", "8", ""},
      {"sensitivity needs two base points", study::DesignKind::sensitivity, 1, 1, nullptr, "", "—", "Design: "},
      {"ends the wrong way round", study::DesignKind::sobol, 8, 1, "ca.punishment", "8..2", "—",
       "Cost of being punished (ca.punishment): "},
      {"a list is no range", study::DesignKind::sobol, 8, 1, "ca.punishment", "2,5,8", "—",
       "Cost of being punished (ca.punishment): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    row("ca.punishment")->setText(kValues, "2..8");
    choose(c.kind, c.n);
    dialog().replicates_box()->setValue(c.replicates);
    if (c.key) row(c.key)->setText(kValues, c.range);
    EXPECT_EQ(dialog().runs_label()->text(), c.runs);
    const QString problem = dialog().problem_label()->text();
    EXPECT_TRUE(*c.problem ? problem.startsWith(c.problem) : problem.isEmpty()) << problem.toStdString();
  }
  row("ca.punishment")->setText(kValues, "2..8");

  // Back to the grid: the lists as the user gave them.
  choose(study::DesignKind::grid, 8);
  EXPECT_EQ(row("ca.punishment")->text(kValues), "2..8 step 3");
  EXPECT_EQ(row("ca.metanorms")->text(kValues), "0,1");
  EXPECT_EQ(row("ca.punishment")->data(kLog, Qt::CheckStateRole), QVariant());
  EXPECT_EQ(dialog().settings_tree()->headerItem()->text(kValues), "Values");
  EXPECT_EQ(dialog().runs_label()->text(), "6");

  // Nothing ticked: a sampled design has nothing to draw over.
  for (const char* key : {"ca.metanorms", "ca.punishment"}) row(key)->setCheckState(0, Qt::Unchecked);
  choose(study::DesignKind::latin_hypercube, 8);
  EXPECT_EQ(dialog().runs_label()->text(), "—");
  EXPECT_TRUE(dialog().problem_label()->text().startsWith("A sampled design draws its points over ranges"));
}

TEST_F(StudyDialogDesignTest, SaveStudyAsWritesTheDesignAndRunGivesKivraBatchsFolder) {
  choose(study::DesignKind::sensitivity, 2);
  row("ca.metanorms")->setCheckState(0, Qt::Unchecked);
  QTreeWidgetItem* mutation = row("general.mutation");
  mutation->setCheckState(0, Qt::Checked);
  mutation->setText(kValues, "0.001..0.1");
  mutation->setCheckState(kLog, Qt::Checked);
  dialog().common_seeds_box()->setChecked(true);
  dialog().replicates_box()->setValue(2);
  dialog().findChild<QSpinBox*>("StudyCyclesBox")->setValue(40);
  ASSERT_EQ(dialog().problem_label()->text(), "");
  EXPECT_EQ(dialog().runs_label()->text(), "16");  // 2 x (2 keys + 2) x 2 replicates

  const fs::path saved = dir_ / "sampled.kivrastudy";
  services_.save_answer = QString::fromStdString(saved.string());
  ASSERT_TRUE(dialog().save_as_click());
  const std::string text = read_file(saved);
  for (const char* line : {"design = sensitivity:2\n", "common_seeds = yes\n", "\n[range]\n",
                           "ca.punishment = 2..8\n", "general.mutation = log:0.001..0.1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  EXPECT_EQ(text.find("[sweep]"), std::string::npos) << text;
  const study::ReadStudy read = study::read_study_file(saved);
  ASSERT_TRUE(read.study) << read.refusal;
  EXPECT_EQ(study::study_text(*read.study), study::study_text(dialog().study()));

  // Opened again, the dialog shows the same design.
  services_.open_answer = QString::fromStdString(saved.string());
  main_window().findChild<QAction*>("OpenStudyMenu")->trigger();
  EXPECT_EQ(dialog().design_box()->currentData().toInt(), static_cast<int>(study::DesignKind::sensitivity));
  EXPECT_EQ(dialog().sample_size_box()->value(), 2);
  EXPECT_TRUE(dialog().common_seeds_box()->isChecked());
  EXPECT_EQ(row("general.mutation")->text(kValues), "0.001..0.1");
  EXPECT_EQ(row("general.mutation")->checkState(kLog), Qt::Checked);
  EXPECT_EQ(dialog().runs_label()->text(), "16");

  const fs::path folder = dir_ / "from_windows";
  dialog().findChild<QLineEdit*>("StudyFolderEdit")->setText(QString::fromStdString(folder.string()));
  dialog().findChild<QSpinBox*>("StudyCoresBox")->setValue(2);
  dialog().run_click();
  StudyWindow* study = main_window().study_menu()->study_window();
  ASSERT_TRUE(study);
  ASSERT_TRUE(QTest::qWaitFor([&] { return study->open_report_button()->isEnabled(); }, 120000))
      << study->message_label()->text().toStdString();
  EXPECT_EQ(study->runs_done(), 16u);

  batch::BatchEnvironment env;
  env.default_settings = dir_ / "absent.ini";
  std::ostringstream said, err;
  ASSERT_EQ(batch::batch_main({"--study", saved.string(), "--out", (dir_ / "from_batch").string()}, said, err, env), 0)
      << err.str();
  EXPECT_EQ(study_folder_differences(folder, dir_ / "from_batch"), "");
}

}  // namespace
}  // namespace kivra::ui::testing
