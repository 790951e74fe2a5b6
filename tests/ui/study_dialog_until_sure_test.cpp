// Replicates until sure in the study dialog and the study window: the dialog
// takes the outcome, the half width and the most replicates M in place of the
// replicates, counts the runs as "at most", names what the study library
// refuses, and saves and opens them as a study file holds them; the window
// shows the runs the rounds need rather than M a point waiting forever, names
// the points that reached M, and its folder is kivra-batch's for that file.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <sstream>

#include "app/batch/batch_main.h"
#include "app/sweep_fixture.h"
#include "desktop_fixture.h"
#include "study/run_numbering.h"
#include "study/study_file.h"
#include "ui/study_dialog.h"
#include "ui/study_menu.h"
#include "ui/study_runs_model.h"
#include "ui/study_window.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;
using kivra::testing::read_file;
using kivra::testing::study_folder_differences;

class StudyDialogUntilSureTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("");
    start();
  }
  void open(const fs::path& file) {
    services_.open_answer = QString::fromStdString(file.string());
    main_window().findChild<QAction*>("OpenStudyMenu")->trigger();
  }
  StudyDialog& dialog() { return *main_window().study_menu()->dialog(); }
  QString runs() { return dialog().runs_label()->text(); }
  QString problem() { return dialog().problem_label()->text(); }
};

TEST_F(StudyDialogUntilSureTest, TheRuleTakesThePlaceOfReplicatesIsCheckedAndSavedAndOpenedAgain) {
  // Metanorms 0,1 against the cost of being punished 2..8 step 3: six points, three replicates.
  open(fs::path(KIVRA_SOURCE_DIR) / "examples" / "norms_against_metanorms.kivrastudy");
  ASSERT_EQ(runs(), "18");
  EXPECT_FALSE(dialog().max_replicates_box()->isEnabled());

  dialog().until_sure_box()->setChecked(true);
  EXPECT_FALSE(dialog().replicates_box()->isEnabled());
  EXPECT_TRUE(dialog().max_replicates_box()->isEnabled());
  // The outcomes offered are kivra-batch's for --until-ci, by the report's CSV names.
  QComboBox* outcome = dialog().until_outcome_box();
  ASSERT_GE(outcome->findData("C_in_CA"), 0);
  EXPECT_LT(outcome->findData("n_agents_end"), 0);  // not in a run's summary
  outcome->setCurrentIndex(outcome->findData("CC_in_PD"));
  dialog().half_width_edit()->setText("0.02");
  dialog().max_replicates_box()->setValue(10);
  EXPECT_EQ(runs(), "at most 60");
  EXPECT_EQ(problem(), "");

  struct Case {
    const char* what;
    const char* half_width;
    int most;
    const char* runs;
    const char* problem;  // a part of it
  } const cases[] = {
      {"M below the round size", "0.02", 4, "—", "4 is not in 5 to 1000000 (the replicates run in rounds of 5)"},
      {"a half width of 0", "0", 10, "—", "the half width '0' is not a number above 0"},
      {"a half width that is no number", "narrow", 10, "—", "the half width 'narrow' is not a number above 0"},
      {"M a round", "0.02", 5, "at most 30", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog().half_width_edit()->setText(c.half_width);
    dialog().max_replicates_box()->setValue(c.most);
    EXPECT_EQ(runs(), c.runs);
    if (*c.problem) {
      EXPECT_TRUE(problem().startsWith("Replicates until sure: ")) << problem().toStdString();
      EXPECT_TRUE(problem().contains(c.problem)) << problem().toStdString();
    } else {
      EXPECT_EQ(problem(), "");
    }
  }
  dialog().check_click();
  EXPECT_EQ(problem(), "Every run of the study can start: at most 30 runs.");
  dialog().max_replicates_box()->setValue(10);

  const fs::path saved = dir_ / "sure.kivrastudy";
  services_.save_answer = QString::fromStdString(saved.string());
  ASSERT_TRUE(dialog().save_as_click());
  const std::string text = read_file(saved);
  EXPECT_NE(text.find("until_ci = CC_in_PD=0.02\nmax_replicates = 10\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("replicates = 3"), std::string::npos) << text;

  // Opened again, the dialog shows the rule; saved again, the file is the same.
  open(saved);
  EXPECT_TRUE(dialog().until_sure_box()->isChecked());
  EXPECT_EQ(dialog().until_outcome_box()->currentData().toString(), "CC_in_PD");
  EXPECT_EQ(dialog().half_width_edit()->text(), "0.02");
  EXPECT_EQ(dialog().max_replicates_box()->value(), 10);
  EXPECT_EQ(runs(), "at most 60");
  const fs::path again = dir_ / "again.kivrastudy";
  services_.save_answer = QString::fromStdString(again.string());
  ASSERT_TRUE(dialog().save_as_click());
  EXPECT_EQ(read_file(again), text);

  // Cleared, the replicates count again.
  dialog().until_sure_box()->setChecked(false);
  EXPECT_TRUE(dialog().replicates_box()->isEnabled());
  dialog().replicates_box()->setValue(3);
  EXPECT_EQ(runs(), "18");
  EXPECT_EQ(dialog().study().until_sure, std::nullopt);

  // A study file can name no outcome the list does not offer: the file is refused at its line, as
  // kivra-batch refuses it, and the study in the dialog stays as it was.
  const fs::path wealth = dir_ / "wealth.kivrastudy";
  kivra::testing::write_file(wealth, "[study]\nuntil_ci = std_weal=1.5\nmax_replicates = 5\n");
  services_.messages.clear();
  open(wealth);
  ASSERT_EQ(services_.messages.size(), 1);
  EXPECT_TRUE(services_.messages[0].contains("line 2: until_ci: expects OUTCOME=HALF_WIDTH")) << services_.messages[0].toStdString();
  EXPECT_EQ(dialog().study().until_sure, std::nullopt);
}

// Two points of a 10 x 10 world for 30 cycles, M = 10. With these seeds the
// point of 40 agents is sure after its first round (five replicates) and that
// of 10 agents, whose outcome spreads wider, runs all ten.
constexpr const char* kTwoPoints = R"([study]
until_ci = C_in_CA=0.06
max_replicates = 10
first_seed = 31
cycles = 30

[sweep]
general.ini_n_agents = 10,40

[settings]
general.w_width = 10
general.w_height = 10
)";

TEST_F(StudyDialogUntilSureTest, AStudyRunFromTheWindowsRunsTheRoundsKivraBatchRuns) {
  const fs::path file = dir_ / "two_points.kivrastudy";
  kivra::testing::write_file(file, kTwoPoints);
  open(file);
  ASSERT_TRUE(dialog().until_sure_box()->isChecked());
  ASSERT_EQ(runs(), "at most 20");
  const fs::path folder = dir_ / "from_windows";
  dialog().findChild<QLineEdit*>("StudyFolderEdit")->setText(QString::fromStdString(folder.string()));
  dialog().findChild<QSpinBox*>("StudyCoresBox")->setValue(2);
  dialog().run_click();
  StudyWindow* window = main_window().study_menu()->study_window();
  ASSERT_TRUE(window);
  // Before the first run ends, only the first rounds are waited for.
  EXPECT_EQ(window->runs()->status_text(5), "in a later round, if needed");
  EXPECT_TRUE(window->progress_label()->text().contains("the rounds need so far (at most 20)"))
      << window->progress_label()->text().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->open_report_button()->isEnabled(); }, 120000))
      << window->message_label()->text().toStdString();

  // The point of 10 agents ran its ten replicates (runs 0 to 9), the other five (runs 10 to 14).
  EXPECT_EQ(window->runs_done(), 15u);
  EXPECT_EQ(window->runs()->count(StudyRunsModel::State::done), 15u);
  for (std::size_t run = 15; run < 20; ++run) EXPECT_EQ(window->runs()->status_text(run), "not needed") << run;
  EXPECT_TRUE(window->progress_label()->text().startsWith("Runs done: 15 / 15 (of at most 20)"))
      << window->progress_label()->text().toStdString();
  EXPECT_TRUE(window->message_label()->text().contains("Point 0 ran 10 replicates without being sure."))
      << window->message_label()->text().toStdString();
  EXPECT_FALSE(window->resume_button()->isEnabled());
  EXPECT_FALSE(fs::exists(folder / study::run_folder_name(15)));

  batch::BatchEnvironment env;
  env.default_settings = dir_ / "absent.ini";
  std::ostringstream said, err;
  ASSERT_EQ(batch::batch_main({"--study", file.string(), "--out", (dir_ / "from_batch").string()}, said, err, env), 0)
      << err.str();
  EXPECT_NE(said.str().find("reached 10: point 0"), std::string::npos) << said.str();
  EXPECT_EQ(study_folder_differences(folder, dir_ / "from_batch"), "");

  // The folder opened again: the runs the rounds needed are done, none waits.
  services_.folder_answer = QString::fromStdString(folder.string());
  main_window().findChild<QAction*>("OpenStudyFolderMenu")->trigger();
  window = main_window().study_menu()->study_window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->checking(); }, 60000));  // its runs checked
  EXPECT_TRUE(window->message_label()->text().startsWith("15 of 15 runs the rounds need so far are done"))
      << window->message_label()->text().toStdString();
  EXPECT_EQ(window->runs()->count(StudyRunsModel::State::waiting), 0u);
  EXPECT_EQ(window->runs()->count(StudyRunsModel::State::not_needed), 5u);
  EXPECT_FALSE(window->resume_button()->isEnabled());
}

}  // namespace
}  // namespace kivra::ui::testing
